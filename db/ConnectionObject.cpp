// Opening a data source and a session through a provider, and running statements in it.
#include "db/ConnectionObject.h"

#include "base/TextCodec.h"
#include "db/EDatabaseError.h"
#include "db/EOleException.h"

namespace {
std::u16string U16(const QString& s) { return s.toStdU16String(); }
// The length is passed explicitly because a view need not end in a null character.
QString Q(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

ConnectionObject::~ConnectionObject() { Close(); }

// Each step works on locals and throws on failure, so a failed Open leaves the members untouched
// and the object closed. If it is already open, the call returns at once and the new settings have
// no effect.
void ConnectionObject::Open(const provider::ProviderCatalog& catalog, const Settings& settings) {
    if (IsOpen()) return;
    auto parsed = provider::ConnectionProperties::Parse(U16(settings.connection_string));
    if (!parsed.ok()) throw EOleException::FromStatus(parsed.status(), QStringLiteral("接続"));
    provider::OpenParams params;
    params.properties = std::move(parsed).value();
    // A Provider in the connection string wins; the separate setting is used only when the string
    // has none.
    std::u16string name = params.properties.Get(u"Provider").value_or(U16(settings.provider));
    if (name.empty()) {
        throw EOleException(
            QStringLiteral("プロバイダーが指定されていません。Provider を設定してください。"),
            static_cast<std::int32_t>(0x800A0E7A), QStringLiteral("接続"));
    }
    // The chosen name is written back so that the provider receives it even when it came from the
    // setting.
    params.properties.Set(u"Provider", name);
    auto found = catalog.Find(name);
    if (!found) {
        throw EOleException(QStringLiteral("プロバイダー「%1」"
                                           "が見つかりません。Provider の名前を確かめてください。")
                                .arg(Q(name)),
                            static_cast<std::int32_t>(0x800A0E7A), Q(name));
    }
    params.mode = settings.mode;
    params.user_id = U16(settings.user);
    params.password = U16(settings.password);
    const QString source = Q(found->Name());
    auto ds = found->Open(params);
    if (!ds.ok()) throw EOleException::FromStatus(ds.status(), source);
    auto session = (*ds)->OpenSession();
    if (!session.ok()) throw EOleException::FromStatus(session.status(), source);
    // The members change only here, after the session has been opened.
    provider_ = std::move(found);
    data_source_ = std::move(ds).value();
    session_ = std::move(session).value();
    provider_name_ = source;
}

void ConnectionObject::Close() {
    // Release runs opposite to opening: session, data source, provider. Resetting an empty pointer
    // does nothing, so Close may be called repeatedly and again from the destructor.
    session_.reset();
    data_source_.reset();
    provider_.reset();
}

QString ConnectionObject::ReportedConnectionString() const {
    // A closed connection reports an empty string.
    return data_source_ ? Q(data_source_->ConnectionString()) : QString();
}

provider::CommandResult ConnectionObject::Execute(const QString& text,
                                                  const provider::CommandOptions& options) {
    if (!session_) {
        throw EDatabaseError(QStringLiteral("接続が開いていないため文を実行できません"));
    }
    auto r = session_->Execute(U16(text), options);
    // The name saved by Open becomes the source of the exception.
    if (!r.ok()) throw EOleException::FromStatus(r.status(), provider_name_);
    return std::move(r).value();
}
