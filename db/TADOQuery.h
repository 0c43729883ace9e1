// TADOQuery: a dataset over one SQL statement. The statement is its SQL list (every line followed
// by CR LF); any change of the list closes the query. ExecSQL runs a statement that returns no
// rows; Open runs a row-returning one and fetches every row into the client cursor.
//
// It reaches a data source in one of two ways, never both: through a connection component
// (SetConnection), which it opens whenever it needs it, or through a connection text of its own
// (SetConnectionString), from which it opens a connection of its own at the first need and keeps
// it until its connection settings change or it is destroyed.
//
// With LockType ltOptimistic (the default) each posted change is written at once through the
// result's row-change interface, checked against the row's original values: if the row was
// changed or removed meanwhile the post fails with the provider's error and nothing is written.
// ltPessimistic writes the same way; ltReadOnly makes the result read-only; ltBatchOptimistic is
// refused at Open. Whatever CursorLocation and CursorType say, every row is fetched at Open into
// a scrollable client cursor, so the result no longer depends on the file.
// Failures of the provider raise EOleException; misuse raises EDatabaseError naming the query.
#pragma once

#include <QString>
#include <memory>

#include "db/ConnectionObject.h"
#include "db/TDataSet.h"
#include "db/TParameters.h"
#include "db/TStrings.h"

class TADOConnection;
namespace provider {
class ProviderCatalog;
}  // namespace provider

enum TCursorLocation { clUseServer, clUseClient };
enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

class TADOQuery : public TDataSet {
  public:
    explicit TADOQuery(TComponent* AOwner);
    ~TADOQuery() override;
    QString ClassName() const override { return QStringLiteral("TADOQuery"); }

    TStrings& SQL() { return sql_; }
    // The statement as sent: every line followed by CR LF (parameter markers not yet replaced).
    QString CommandText() const { return sql_.Text(); }

    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* connection);
    QString ConnectionString() const { return connection_string_; }
    void SetConnectionString(const QString& text);
    // Whether the query holds an open connection of its own.
    bool OwnConnectionOpen() const { return own_ && own_->IsOpen(); }
    int OwnConnectionOpenCount() const { return own_open_count_; }

    // Runs the statement; returns the number of rows the provider reports as affected.
    int ExecSQL();
    int RowsAffected() const { return rows_affected_; }

    bool ParamCheck() const { return param_check_; }
    void SetParamCheck(bool value);
    TParameters& Parameters() { return parameters_; }

    TCursorLocation CursorLocation() const { return cursor_location_; }
    void SetCursorLocation(TCursorLocation value);
    TCursorType CursorType() const { return cursor_type_; }
    void SetCursorType(TCursorType value);
    TADOLockType LockType() const { return lock_type_; }
    void SetLockType(TADOLockType value);
    int CommandTimeout() const { return command_timeout_; }
    void SetCommandTimeout(int seconds) { command_timeout_ = seconds; }

    // Where a connection of its own finds its provider (provider::ProviderCatalog::Standard()
    // unless set).
    void SetProviderCatalog(std::shared_ptr<const provider::ProviderCatalog> catalog);

    // Called by the connection component it is bound to.
    void ConnectionClosing();
    void ConnectionDestroyed();

  protected:
    void OpenCursor(std::vector<provider::ColumnInfo>& columns, RecordStore& rows) override;
    void CloseCursor() override;
    bool CursorCanModify() const override;
    provider::Bookmark WriteInsert(const provider::Row& values, provider::Row& stored) override;
    provider::Bookmark WriteUpdate(provider::Bookmark bookmark, const provider::Row& original,
                                   const provider::Row& values) override;
    void WriteDelete(provider::Bookmark bookmark, const provider::Row& original) override;
    int WriteRefusedField() const override;
    void AfterCloseCursor() override;

  private:
    void SqlChanged();
    void CheckInactive(const char* what) const;
    // The connection to run over, opened if needed.
    ConnectionObject& AcquireConnection();
    // Ends a use of a bound connection component.
    void EndUse();
    provider::CommandResult Run();
    void DropOwnConnection();

    TStrings sql_;
    TParameters parameters_;
    TADOConnection* connection_ = nullptr;
    QString connection_string_;
    std::unique_ptr<ConnectionObject> own_;
    int own_open_count_ = 0;
    std::shared_ptr<const provider::ProviderCatalog> catalog_;
    std::unique_ptr<provider::IRowset> rowset_;
    int rows_affected_ = 0;
    bool param_check_ = true;
    TCursorLocation cursor_location_ = clUseClient;
    TCursorType cursor_type_ = ctKeyset;
    TADOLockType lock_type_ = ltOptimistic;
    int command_timeout_ = 30;
};
