// TADOConnection: the connection component. Holds the settings of a connection (provider,
// connection text, mode, login and keep-connection flags) and opens it through the provider
// catalog. Settings that shape the open (Provider, ConnectionString, Mode) can only be changed
// while it is closed. Read on an open connection, ConnectionString is the text the open data
// source reports, from which a second connection can be opened alone.
//
// Queries bound to the connection (TADOQuery::SetConnection) open it when they need it; with
// KeepConnection off it closes again as soon as a query ends a use of it and no result bound to
// it is open. Closing it closes the results bound to it first.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "db/Component.h"
#include "db/ConnectionObject.h"
#include "provider/ProviderCatalog.h"

class TADOQuery;

// The access modes, with their numeric values.
enum TConnectMode {
    cmUnknown = 0,
    cmRead = 1,
    cmWrite = 2,
    cmReadWrite = 3,
    cmShareDenyRead = 4,
    cmShareDenyWrite = 8,
    cmShareExclusive = 12,
    cmShareDenyNone = 16,
};

class TADOConnection : public TComponent {
  public:
    explicit TADOConnection(TComponent* AOwner);
    ~TADOConnection() override;
    QString ClassName() const override { return QStringLiteral("TADOConnection"); }

    bool Connected() const { return object_.IsOpen(); }
    // true opens synchronously (EOleException on failure, left closed); false closes, and does
    // nothing when closed already.
    void SetConnected(bool value);
    void Open();
    void Close();

    bool KeepConnection() const { return keep_connection_; }
    void SetKeepConnection(bool value);
    bool LoginPrompt() const { return login_prompt_; }
    void SetLoginPrompt(bool value) { login_prompt_ = value; }
    TConnectMode Mode() const { return mode_; }
    void SetMode(TConnectMode value);
    QString Provider() const { return provider_; }
    void SetProvider(const QString& value);
    QString ConnectionString() const;
    void SetConnectionString(const QString& value);
    int ConnectionTimeout() const { return connection_timeout_; }
    void SetConnectionTimeout(int seconds) { connection_timeout_ = seconds; }
    int CommandTimeout() const { return command_timeout_; }
    void SetCommandTimeout(int seconds) { command_timeout_ = seconds; }

    // Asked for the user name and password when LoginPrompt is on; returning false cancels the
    // open (EAbort). Without it the open goes ahead with an empty user name and password.
    std::function<bool(QString& user, QString& password)> LoginDialog;

    // Where providers are found (provider::ProviderCatalog::Standard() unless replaced).
    void SetProviderCatalog(std::shared_ptr<const provider::ProviderCatalog> catalog);

    // How often the connection has been opened (for diagnostics and tests).
    int OpenCount() const { return open_count_; }

    // Used by bound queries.
    void RegisterQuery(TADOQuery* query);
    void UnregisterQuery(TADOQuery* query);
    ConnectionObject& Object() { return object_; }
    // A bound query has ended a use of the connection.
    void QueryEndedUse();

  private:
    void CheckClosed(const char* what) const;
    bool AnyResultOpen() const;

    ConnectionObject object_;
    std::shared_ptr<const provider::ProviderCatalog> catalog_;
    std::vector<TADOQuery*> queries_;
    bool keep_connection_ = true;
    bool login_prompt_ = true;
    TConnectMode mode_ = cmUnknown;
    QString provider_;
    QString connection_string_;
    int connection_timeout_ = 15;
    int command_timeout_ = 30;
    int open_count_ = 0;
    bool closing_ = false;
};
