// The query: its statement, its way to a data source, running and opening, and writing the
// posted changes of its result.
#include "db/TADOQuery.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <limits>

#include "base/DateTime.h"
#include "db/EDatabaseError.h"
#include "db/EOleException.h"
#include "db/TADOConnection.h"

namespace {

// Runs a statement with its parameters and keeps the rowset of an opened result, through which
// posted changes are written. ExecSQL and OpenCursor both go through Run, which binds the values
// and gets a connection from AcquireConnection: the bound component, or else one the query owns.
// OpenCursor copies the rows into the client store, yet the rowset must live on because the Write
// methods need its RowChange. EndUse tells a bound component that it may close.
base::Value ToValue(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return base::Value::Null();
    switch (v.typeId()) {
        case QMetaType::Bool:
            return base::Value::Bool(v.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return base::Value::Int(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return base::Value::Double(v.toDouble());
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            return base::Value::Date(base::DaysFromCivil({d.year(), d.month(), d.day()}));
        }
        case QMetaType::QTime:
            return base::Value::Time(v.toTime().msecsSinceStartOfDay());
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QDate d = dt.date();
            // The date and time are taken as the QDateTime shows them, with no conversion to UTC.
            // Day number 1 at 00:00:01 becomes 86,400,000 + 1,000 = 86,401,000 ms.
            return base::Value::Timestamp(base::DaysFromCivil({d.year(), d.month(), d.day()}) *
                                              base::kMsPerDay +
                                          dt.time().msecsSinceStartOfDay());
        }
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // The explicit size keeps zero bytes inside the data.
            return base::Value::Bytes(std::string(b.constData(), static_cast<size_t>(b.size())));
        }
        default:
            // Strings arrive here, and so does any type without a case above, which is sent in its
            // text form.
            return base::Value::Text(v.toString().toStdU16String());
    }
}

}  // namespace

TADOQuery::TADOQuery(TComponent* AOwner)
    : TDataSet(AOwner), catalog_(provider::ProviderCatalog::Standard()) {
    // The callback captures this query, so the destructor clears it.
    sql_.OnChange = [this] { SqlChanged(); };
}

TADOQuery::~TADOQuery() {
    try {
        // The result is closed while connection_ is still set, so that the component can hear of
        // the ended use before the query unregisters.
        Close();
    } catch (...) {
        // A link that fails while hearing of the close must not stop the destruction.
    }
    sql_.OnChange = nullptr;
    if (connection_) connection_->UnregisterQuery(this);
    connection_ = nullptr;
    rowset_.reset();
    own_.reset();
}

void TADOQuery::SqlChanged() {
    // A new statement closes the open result, whereas the cursor and lock settings refuse to
    // change under one.
    Close();
    if (param_check_) {
        parameters_.Rebuild(TParameters::Parse(sql_.Text()).names);
    }
}

void TADOQuery::SetParamCheck(bool value) {
    param_check_ = value;
    if (value) {
        parameters_.Rebuild(TParameters::Parse(sql_.Text()).names);
    } else {
        parameters_.Clear();
    }
}

void TADOQuery::CheckInactive(const char* what) const {
    if (Active()) {
        throw EDatabaseError(Prefix() +
                             QStringLiteral("開いているデータセットの %1 は変更できません")
                                 .arg(QString::fromLatin1(what)));
    }
}

void TADOQuery::SetCursorLocation(TCursorLocation value) {
    if (value == cursor_location_) return;
    CheckInactive("CursorLocation");
    cursor_location_ = value;
}

void TADOQuery::SetCursorType(TCursorType value) {
    if (value == cursor_type_) return;
    CheckInactive("CursorType");
    cursor_type_ = value;
}

void TADOQuery::SetLockType(TADOLockType value) {
    if (value == lock_type_) return;
    CheckInactive("LockType");
    lock_type_ = value;
}

void TADOQuery::SetProviderCatalog(std::shared_ptr<const provider::ProviderCatalog> catalog) {
    catalog_ = std::move(catalog);
}

void TADOQuery::DropOwnConnection() {
    // The rowset came from this connection's session, so it is released first.
    rowset_.reset();
    own_.reset();
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    if (connection == connection_) return;
    // Closing comes before the switch, so the end of use reaches the old component and not the new
    // one. A query has either a component or a connection text, hence the text is cleared below.
    Close();
    if (connection_) connection_->UnregisterQuery(this);
    connection_string_.clear();
    DropOwnConnection();
    connection_ = connection;
    if (connection_) connection_->RegisterQuery(this);
}

void TADOQuery::SetConnectionString(const QString& text) {
    if (text == connection_string_) return;
    Close();
    if (connection_) {
        connection_->UnregisterQuery(this);
        connection_ = nullptr;
    }
    // The owned connection was opened with the old text, so it cannot serve the new one.
    DropOwnConnection();
    connection_string_ = text;
}

ConnectionObject& TADOQuery::AcquireConnection() {
    if (connection_) {
        if (!connection_->Connected()) connection_->Open();
        return connection_->Object();
    }
    if (connection_string_.isEmpty()) {
        throw EDatabaseError(
            Prefix() + QStringLiteral("Connection または ConnectionString が指定されていません"));
    }
    // The owned connection is opened on first need and then kept: EndUse does not close it, and
    // later runs reuse it until the connection or its text changes.
    if (!own_) own_ = std::make_unique<ConnectionObject>();
    if (!own_->IsOpen()) {
        ConnectionObject::Settings s;
        s.connection_string = connection_string_;
        own_->Open(*catalog_, s);
        ++own_open_count_;
    }
    return *own_;
}

void TADOQuery::EndUse() {
    if (connection_) connection_->QueryEndedUse();
}

// The statement and its parameters are checked before a connection is acquired, so a missing value
// fails without opening anything.
provider::CommandResult TADOQuery::Run() {
    QString text = sql_.Text();
    if (text.trimmed().isEmpty()) {
        throw EDatabaseError(Prefix() + QStringLiteral("SQL 文が指定されていません"));
    }
    provider::CommandOptions options;
    // Widening before the multiplication avoids overflow: 3,000,000 seconds make 3,000,000,000 ms,
    // more than 32 signed bits hold.
    options.timeout = std::chrono::milliseconds(std::int64_t{command_timeout_} * 1000);
    if (param_check_) {
        TParameters::Parsed parsed = TParameters::Parse(text);
        if (!parsed.names.empty()) {
            for (const QString& name : parsed.names) {
                TParameter* p = parameters_.FindParam(name);
                if (!p || !p->Assigned()) {
                    throw EDatabaseError(
                        Prefix() +
                        QStringLiteral("パラメーター「%1」に値が設定されていません").arg(name));
                }
                // Values go in the order of parsed.names, and a name listed twice sends its value
                // twice.
                options.parameters.push_back(ToValue(p->Value()));
            }
            // A statement without parameters is sent as it was written.
            text = parsed.text;
        }
    }
    ConnectionObject& c = AcquireConnection();
    return c.Execute(text, options);
}

int TADOQuery::ExecSQL() {
    try {
        provider::CommandResult r = Run();
        // The rowset must go before EndUse, which may close the connection it belongs to.
        r.rowset.reset();
        // A negative count becomes 0, and 3,000,000,000 is cut to 2,147,483,647 to fit the int
        // result.
        const std::int64_t n = r.rows_affected < 0 ? 0 : r.rows_affected;
        rows_affected_ =
            static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
    } catch (...) {
        // A failed statement also ends its use, so with KeepConnection off it does not hold the
        // connection open.
        EndUse();
        throw;
    }
    EndUse();
    return rows_affected_;
}

void TADOQuery::OpenCursor(std::vector<provider::ColumnInfo>& columns, RecordStore& rows) {
    if (lock_type_ == ltBatchOptimistic) {
        throw EDatabaseError(Prefix() +
                             QStringLiteral("LockType ltBatchOptimistic には対応していません"));
    }
    try {
        provider::CommandResult r = Run();
        if (!r.rowset) {
            // The statement has already run by this point, so any changes it made are not
            // prevented by the exception.
            throw EDatabaseError(Prefix() + QStringLiteral("CommandText は結果セットを返しません"));
        }
        const QString source =
            connection_ ? connection_->Object().ProviderName() : own_->ProviderName();
        columns = r.rowset->Columns();
        rows = RecordStore(static_cast<int>(columns.size()));
        // Room for the rows the table reports, so that the row table is not moved as it grows;
        // a hint beyond any real table (a damaged header) is not taken.
        constexpr std::int64_t kMaxReserve = std::int64_t{1} << 24;
        // The limit is 16,777,216 rows; above it the table just grows as rows arrive. Reserving
        // 65,536 rows or more also makes the store prepare its second chunk early.
        if (const std::int64_t n = r.rowset->ExpectedRows(); n > 0 && n <= kMaxReserve)
            rows.Reserve(static_cast<std::size_t>(n));
        provider::Row row;
        provider::Bookmark bm = 0;
        for (;;) {
            // Next has three outcomes: a failed status throws, false ends the rows, and true means
            // that row and bm hold the next one.
            auto more = r.rowset->Next(row, bm);
            if (!more.ok()) throw EOleException::FromStatus(more.status(), source);
            if (!*more) break;
            rows.Append(row, bm);
        }
        // The rowset is kept only once all rows are read. On a failure, unwinding has already
        // destroyed r when the handler calls EndUse, so no rowset outlasts its connection.
        rowset_ = std::move(r.rowset);
    } catch (...) {
        rowset_.reset();
        EndUse();
        throw;
    }
}

void TADOQuery::CloseCursor() { rowset_.reset(); }

void TADOQuery::AfterCloseCursor() { EndUse(); }

// The Write methods use rowset_ and its RowChange without checking them, so they may be called
// only while this returns true.
bool TADOQuery::CursorCanModify() const {
    return lock_type_ != ltReadOnly && rowset_ && rowset_->RowChange() != nullptr;
}

namespace {
QString SourceOf(TADOConnection* c, const std::unique_ptr<ConnectionObject>& own) {
    if (c) return c->Object().ProviderName();
    return own ? own->ProviderName() : QString();
}
}  // namespace

provider::Bookmark TADOQuery::WriteInsert(const provider::Row& values, provider::Row& stored) {
    auto r = rowset_->RowChange()->InsertRow(values, &stored);
    // The status kind sets the error code, so kDuplicateKey reaches the caller as 0x80040E2F.
    if (!r.ok()) throw EOleException::FromStatus(r.status(), SourceOf(connection_, own_));
    return *r;
}

provider::Bookmark TADOQuery::WriteUpdate(provider::Bookmark bookmark,
                                          const provider::Row& original,
                                          const provider::Row& values) {
    auto r = rowset_->RowChange()->UpdateRow(bookmark, original, values);
    if (!r.ok()) throw EOleException::FromStatus(r.status(), SourceOf(connection_, own_));
    // The provider returns a bookmark for the updated row, which need not be assumed equal to the
    // one passed in.
    return *r;
}

void TADOQuery::WriteDelete(provider::Bookmark bookmark, const provider::Row& original) {
    provider::Status s = rowset_->RowChange()->DeleteRow(bookmark, original);
    if (!s.ok()) throw EOleException::FromStatus(s, SourceOf(connection_, own_));
}

int TADOQuery::WriteRefusedField() const {
    provider::IRowChange* change = rowset_ ? rowset_->RowChange() : nullptr;
    // The result is -1 when no column is to blame because there is no rowset or it takes no
    // changes.
    return change ? change->RefusedColumn() : -1;
}

// The component is still bound here, but its closing_ flag makes the end of use that follows do
// nothing.
void TADOQuery::ConnectionClosing() { Close(); }

void TADOQuery::ConnectionDestroyed() {
    // Cleared first, so that neither the close below nor the query's destructor calls back into a
    // component being destroyed.
    connection_ = nullptr;
    try {
        Close();
    } catch (...) {
        // The connection is going away whatever its listeners do.
    }
}
