// The connection component: settings, open and close, and the keep-connection rule.
#include "db/TADOConnection.h"

#include <algorithm>

#include "db/EDatabaseError.h"
#include "db/TADOQuery.h"

namespace {
// Opens one data source for the queries bound to it and guards the settings that shape the open.
// Open gathers the stored settings and the login into one record for the connection object.
// Closing tells the bound queries first; their ended uses come back through QueryEndedUse, which
// may itself close the connection, and closing_ keeps that from nesting.
provider::AccessMode AccessModeOf(TConnectMode mode) {
    switch (static_cast<int>(mode) & 3) {
        case 1:
            return provider::AccessMode::kRead;
        case 2:
            return provider::AccessMode::kWrite;
        case 3:
            return provider::AccessMode::kReadWrite;
        default:
            return provider::AccessMode::kUnknown;
    }
}
}  // namespace

TADOConnection::TADOConnection(TComponent* AOwner)
    : TComponent(AOwner), catalog_(provider::ProviderCatalog::Standard()) {}

TADOConnection::~TADOConnection() {
    // The loop runs over a copy, since a query may unregister while it is being told. The queries
    // let go of their results before the session under them closes.
    const std::vector<TADOQuery*> queries = queries_;
    for (TADOQuery* q : queries) q->ConnectionDestroyed();
    queries_.clear();
    object_.Close();
}

void TADOConnection::SetConnected(bool value) {
    if (value) {
        Open();
    } else {
        Close();
    }
}

void TADOConnection::Open() {
    if (Connected()) return;
    QString user, password;
    if (login_prompt_ && LoginDialog) {
        // A cancelled login leaves the connection closed and the open count unchanged.
        if (!LoginDialog(user, password)) throw EAbort();
    }
    ConnectionObject::Settings s;
    s.connection_string = connection_string_;
    s.provider = provider_;
    s.mode = AccessModeOf(mode_);
    s.user = user;
    s.password = password;
    object_.Open(*catalog_, s);
    ++open_count_;
}

void TADOConnection::Close() {
    if (!Connected() || closing_) return;
    closing_ = true;
    const std::vector<TADOQuery*> queries = queries_;
    for (TADOQuery* q : queries) q->ConnectionClosing();
    object_.Close();
    closing_ = false;
}

void TADOConnection::SetKeepConnection(bool value) {
    keep_connection_ = value;
    // With a result still open the connection stays up, and QueryEndedUse closes it later.
    if (!value && Connected() && !AnyResultOpen()) Close();
}

void TADOConnection::CheckClosed(const char* what) const {
    if (Connected()) {
        const QString prefix = Name.isEmpty() ? QString() : Name + QStringLiteral(": ");
        throw EDatabaseError(prefix + QStringLiteral("接続が開いている間は %1 を変更できません")
                                          .arg(QString::fromLatin1(what)));
    }
}

void TADOConnection::SetMode(TConnectMode value) {
    // Setting the present value is accepted even while the connection is open.
    if (value == mode_) return;
    CheckClosed("Mode");
    mode_ = value;
}

void TADOConnection::SetProvider(const QString& value) {
    if (value == provider_) return;
    CheckClosed("Provider");
    provider_ = value;
}

QString TADOConnection::ConnectionString() const {
    return Connected() ? object_.ReportedConnectionString() : connection_string_;
}

void TADOConnection::SetConnectionString(const QString& value) {
    // Here even an equal value is refused while open, as ConnectionString() then reports the data
    // source's text and not the stored one.
    if (value == connection_string_ && !Connected()) return;
    CheckClosed("ConnectionString");
    connection_string_ = value;
}

void TADOConnection::SetProviderCatalog(std::shared_ptr<const provider::ProviderCatalog> catalog) {
    catalog_ = std::move(catalog);
}

void TADOConnection::RegisterQuery(TADOQuery* query) {
    // A query is listed once however often it registers, so a close tells it once.
    if (std::find(queries_.begin(), queries_.end(), query) == queries_.end()) {
        queries_.push_back(query);
    }
}

void TADOConnection::UnregisterQuery(TADOQuery* query) { std::erase(queries_, query); }

bool TADOConnection::AnyResultOpen() const {
    return std::any_of(queries_.begin(), queries_.end(), [](TADOQuery* q) { return q->Active(); });
}

void TADOConnection::QueryEndedUse() {
    // An ExecSQL that ends while another query still shows a result leaves the connection open.
    if (!keep_connection_ && Connected() && !closing_ && !AnyResultOpen()) Close();
}
