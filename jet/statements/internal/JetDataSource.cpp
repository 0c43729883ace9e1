// Opening a Paradox folder as a data source of the Jet provider.
#include "jet/statements/internal/JetDataSource.h"

#include "base/PathText.h"
#include "jet/statements/JetProvider.h"
#include "jet/statements/internal/AbsolutePath.h"
#include "jet/statements/internal/JetErrors.h"
#include "jet/statements/internal/JetSession.h"

namespace jet {
using base::Env;
using base::Result;

namespace {

using provider::AccessMode;
using provider::ConnectionProperties;

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

std::u16string Trim(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
    return std::u16string(s.substr(b, e - b));
}

bool SameText(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (Lower(a[k]) != Lower(b[k])) return false;
    }
    return true;
}

// The mode named by a connection text's Mode value: "Read", "Write", "ReadWrite", with share
// flags after '|' ("ReadWrite|Share Deny None"), or the number.
Result<AccessMode> ParseMode(std::u16string_view text) {
    std::u16string first = Trim(text.substr(0, text.find(u'|')));
    if (SameText(first, u"Read")) return AccessMode::kRead;
    if (SameText(first, u"Write")) return AccessMode::kWrite;
    if (SameText(first, u"ReadWrite")) return AccessMode::kReadWrite;
    // Share flags alone leave the access at its default; they say what others may do, which
    // the table locks decide here.
    if (first.empty() || first.rfind(u"Share", 0) == 0 || first.rfind(u"share", 0) == 0)
        return AccessMode::kReadWrite;
    bool digits = true;
    long n = 0;
    for (char16_t c : first) {
        if (c < u'0' || c > u'9' || n > 1000000) {
            digits = false;
            break;
        }
        n = n * 10 + (c - u'0');
    }
    // A number carries the access in its two low bits (1 read, 2 write, 3 or 0 both); the bits
    // above are share flags.
    if (digits) {
        switch (n & 3) {
            case 1:
                return AccessMode::kRead;
            case 2:
                return AccessMode::kWrite;
            default:
                return AccessMode::kReadWrite;
        }
    }
    return errors::BadMode(text);
}

std::u16string ModeText(AccessMode mode) {
    switch (mode) {
        case AccessMode::kRead:
            return u"Read";
        case AccessMode::kWrite:
            return u"Write";
        default:
            return u"ReadWrite";
    }
}

class JetDataSource final : public provider::IDataSource {
  public:
    JetDataSource(Env* env, std::string folder, AccessMode mode, std::u16string extended,
                  ConnectionProperties others)
        : env_(env),
          folder_(std::move(folder)),
          mode_(mode),
          extended_(std::move(extended)),
          others_(std::move(others)) {}

    std::u16string ConnectionString() const override {
        ConnectionProperties p;
        p.Set(u"Provider", std::u16string(kJetProviderName));
        p.Set(u"User ID", u"Admin");
        p.Set(u"Data Source", base::PathToText(folder_));
        p.Set(u"Mode", ModeText(mode_));
        p.Set(u"Extended Properties", extended_);
        for (const auto& [k, v] : others_.items()) p.Set(k, v);
        return p.ToString();
    }

    Result<std::unique_ptr<provider::ISession>> OpenSession() override {
        JetDataSourceSettings s;
        s.folder = folder_;
        s.read_only = mode_ == AccessMode::kRead;
        return MakeJetSession(env_, std::move(s));
    }

  private:
    Env* env_;
    std::string folder_;
    AccessMode mode_;
    std::u16string extended_;
    ConnectionProperties others_;
};

}  // namespace

Result<std::unique_ptr<provider::IDataSource>> OpenJetDataSource(
    Env* env, const provider::OpenParams& params) {
    const ConnectionProperties& props = params.properties;

    // The driver: the first item of Extended Properties.
    std::u16string extended = props.Get(u"Extended Properties").value_or(u"");
    std::u16string driver = Trim(std::u16string_view(extended).substr(0, extended.find(u';')));
    if (driver.empty()) {
        return errors::NoDriver();
    }
    if (!SameText(driver, u"Paradox 5.x")) {
        return errors::UnsupportedDriver(driver);
    }

    // The login: no security database, so only the default user without a password.
    std::u16string user =
        params.user_id.empty() ? props.Get(u"User ID").value_or(u"") : params.user_id;
    std::u16string password =
        params.password.empty() ? props.Get(u"Password").value_or(u"") : params.password;
    if ((!user.empty() && !SameText(user, u"Admin")) || !password.empty()) {
        return errors::BadLogin(user);
    }

    AccessMode mode = params.mode;
    if (mode == AccessMode::kUnknown) {
        if (auto text = props.Get(u"Mode")) {
            ASSIGN_OR_RETURN(mode, ParseMode(*text));
        } else {
            mode = AccessMode::kReadWrite;
        }
    }

    auto source = props.Get(u"Data Source");
    if (!source || Trim(*source).empty()) {
        return errors::NoDataSource();
    }
    const std::string given = base::PathFromText(*source);
    ASSIGN_OR_RETURN(std::string folder, AbsolutePath(given));
    if (!env->Exists(folder)) {
        // A folder that cannot be looked at (no search permission on the way, a share's client
        // failing with an I/O error) is not missing: the failure itself says what is wrong.
        const base::Result<base::FileInfo> seen = env->Stat(folder);
        if (!seen.ok() && seen.status().code() != base::Code::kNotFound) return seen.status();
        return errors::PathMissing(given, folder);
    }
    if (!env->IsDirectory(folder)) {
        return errors::NotAFolder(given, folder);
    }
    if (mode != AccessMode::kWrite && !env->CanAccess(folder, false)) {
        return errors::FolderUnreadable(given, folder);
    }
    // A folder that cannot be written is still read under ReadWrite, as a window user (who
    // cannot choose the mode) expects; each write is refused by the table, naming the folder.
    if (mode == AccessMode::kWrite && !env->CanAccess(folder, true)) {
        return errors::FolderUnwritable(given, folder);
    }

    ConnectionProperties others = props;
    for (auto key :
         {u"Provider", u"Data Source", u"Extended Properties", u"Mode", u"User ID", u"Password"}) {
        others.Remove(key);
    }
    return std::unique_ptr<provider::IDataSource>(
        new JetDataSource(env, std::move(folder), mode, extended, std::move(others)));
}

}  // namespace jet
