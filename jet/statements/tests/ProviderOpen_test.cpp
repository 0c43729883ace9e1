// The Jet provider's data-source open: folder checks, driver selection, login, mode, and the
// reported connection text that reopens the same folder on its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/TextCodec.h"
#include "base/testing/DenyingEnv.h"
#include "jet/statements/JetProvider.h"

namespace {

using provider::AccessMode;
using provider::ConnectionProperties;

provider::OpenParams Params(const std::u16string& text, AccessMode mode = AccessMode::kReadWrite) {
    auto p = ConnectionProperties::Parse(text);
    EXPECT_TRUE(p.ok()) << p.status().message();
    provider::OpenParams params;
    params.properties = *p;
    params.mode = mode;
    return params;
}

std::u16string U(const std::string& s) { return base::FromUtf8(s); }
const std::u16string kDriver = u";Extended Properties=\"Paradox 5.x;\"";

TEST(JetProviderOpen, ReportedTextCarriesEverythingAndReopensAlone) {
    TempDir tmp;
    auto provider = jet::MakeJetProvider(base::Env::Default());
    // A Japanese folder name, and one that needs quoting in a connection text.
    for (const char* name : {"データ", "a;b=\"c'd "}) {
        SCOPED_TRACE(name);
        const std::string data = tmp.Sub(name);
        ConnectionProperties given;
        given.Set(u"Data Source", U(data));
        given.Set(u"Extended Properties", u"Paradox 5.x;");
        auto ds = provider->Open(Params(given.ToString()));
        ASSERT_TRUE(ds.ok()) << ds.status().message();
        const std::u16string text = (*ds)->ConnectionString();
        auto props = ConnectionProperties::Parse(text);
        ASSERT_TRUE(props.ok());
        EXPECT_EQ(props->Get(u"Provider"), u"Microsoft.Jet.OLEDB.4.0");
        EXPECT_EQ(props->Get(u"Data Source"), U(data));
        EXPECT_EQ(props->Get(u"Mode"), u"ReadWrite");
        EXPECT_EQ(props->Get(u"Extended Properties"), u"Paradox 5.x;");
        EXPECT_FALSE(props->Get(u"Password").has_value());

        // A second open from that text alone (no mode of its own) gives the same data source.
        auto again = provider->Open(Params(text, AccessMode::kUnknown));
        ASSERT_TRUE(again.ok()) << again.status().message();
        EXPECT_EQ((*again)->ConnectionString(), text);
        EXPECT_TRUE((*again)->OpenSession().ok());
    }
}

TEST(JetProviderOpen, RelativeDataSourceResolvesAgainstCurrentDirectory) {
    TempDir tmp;
    const std::string bin = tmp.Sub("bin");
    tmp.Sub("Data");
    auto provider = jet::MakeJetProvider(base::Env::Default());
    std::u16string reported;
    {
        ScopedChdir in(bin);
        auto ds = provider->Open(Params(u"Data Source=../Data" + kDriver));
        ASSERT_TRUE(ds.ok()) << ds.status().message();
        reported = (*ds)->ConnectionString();
    }
    // Elsewhere, the reported text still reaches the same folder; the relative one does not.
    ScopedChdir elsewhere(tmp.path());
    EXPECT_TRUE(provider->Open(Params(reported, AccessMode::kUnknown)).ok());
    EXPECT_FALSE(provider->Open(Params(u"Data Source=../Data" + kDriver)).ok());
}

TEST(JetProviderOpen, FailuresNameWhatIsWrong) {
    TempDir tmp;
    const std::string data = tmp.Sub("Data");
    const std::string file = tmp.path() + "/plain.txt";
    std::ofstream(file) << "x";
    const std::string locked = tmp.Sub("Locked");
    const std::string hidden = tmp.Sub("Hidden");
    const std::string shut = tmp.Sub("Shut");
    std::filesystem::create_directory(shut + "/Data");
    DenyingEnv env;
    env.no_write.insert(locked);
    env.no_read.insert(hidden);
    env.no_search.insert(shut);
    auto provider = jet::MakeJetProvider(&env);

    struct Case {
        const char* what;
        std::u16string text;
        AccessMode mode;
        base::Code code;  // kOk: the open succeeds
        std::string mentions;
    };
    const std::u16string src = u"Data Source=";
    const Case cases[] = {
        {"missing folder", src + U(tmp.path() + "/nope") + kDriver, AccessMode::kReadWrite,
         base::Code::kNotFound, tmp.path() + "/nope"},
        {"a file, not a folder", src + U(file) + kDriver, AccessMode::kReadWrite,
         base::Code::kInvalidArgument, file},
        // Not missing: the folder on the way cannot be searched (or a share's client fails).
        {"a folder that cannot be looked at", src + U(shut + "/Data") + kDriver,
         AccessMode::kReadWrite, base::Code::kIoError, shut + "/Data"},
        // Reading works there; each write is refused by the table, naming the folder.
        {"not writable, read/write", src + U(locked) + kDriver, AccessMode::kReadWrite,
         base::Code::kOk, ""},
        {"not writable, write only", src + U(locked) + kDriver, AccessMode::kWrite,
         base::Code::kReadOnly, locked},
        {"not writable, read only", src + U(locked) + kDriver, AccessMode::kRead, base::Code::kOk,
         ""},
        {"not readable", src + U(hidden) + kDriver, AccessMode::kRead, base::Code::kReadOnly,
         hidden},
        {"mode from the text", src + U(locked) + u";Mode=Read" + kDriver, AccessMode::kUnknown,
         base::Code::kOk, ""},
        {"bad mode in the text", src + U(data) + u";Mode=Sideways" + kDriver, AccessMode::kUnknown,
         base::Code::kInvalidArgument, "Sideways"},
        {"another driver", src + U(data) + u";Extended Properties=\"Paradox 7.x;\"",
         AccessMode::kReadWrite, base::Code::kUnsupported, "Paradox 7.x"},
        {"no driver", src + U(data), AccessMode::kReadWrite, base::Code::kUnsupported,
         "Paradox 5.x"},
        {"no data source", kDriver.substr(1), AccessMode::kReadWrite, base::Code::kInvalidArgument,
         "Data Source"},
        {"a user", src + U(data) + u";User ID=bob" + kDriver, AccessMode::kReadWrite,
         base::Code::kInvalidArgument, "bob"},
        {"a password", src + U(data) + u";Password=x" + kDriver, AccessMode::kReadWrite,
         base::Code::kInvalidArgument, "パスワード"},
        {"the default user", src + U(data) + u";User ID=Admin" + kDriver, AccessMode::kReadWrite,
         base::Code::kOk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ds = provider->Open(Params(c.text, c.mode));
        if (c.code == base::Code::kOk) {
            EXPECT_TRUE(ds.ok()) << ds.status().message();
            continue;
        }
        ASSERT_FALSE(ds.ok());
        EXPECT_EQ(ds.status().code(), c.code);
        EXPECT_NE(ds.status().message().find(c.mentions), std::string::npos)
            << ds.status().message();
    }
}

}  // namespace
