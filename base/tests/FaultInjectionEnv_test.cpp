// The crash simulation must forget exactly what a power loss would: unsynced file content and
// directory entries not made durable by a folder sync; and the Nth-call fault must hit the Nth
// call, once or from then on.
#include "base/testing/FaultInjectionEnv.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace base {
namespace {

class FaultInjectionEnvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "j2p-io-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string P(const char* name) const { return dir_ + "/" + name; }
    std::string Read(const char* name) {
        auto f = Env::Default()->Open(P(name), OpenMode::kRead);
        if (!f.ok()) return "<absent>";
        std::uint64_t n = 0;
        EXPECT_TRUE((*f)->Size(&n).ok());
        std::string s(n, '\0');
        EXPECT_TRUE((*f)->ReadExact(0, s.data(), n).ok());
        return s;
    }
    void Write(Env* env, const char* name, const std::string& s, bool sync) {
        auto f = env->Open(P(name), OpenMode::kCreate);
        ASSERT_TRUE(f.ok());
        ASSERT_TRUE((*f)->WriteAt(0, s.data(), s.size()).ok());
        if (sync) {
            ASSERT_TRUE((*f)->Sync().ok());
        }
    }
    std::string dir_;
};

TEST_F(FaultInjectionEnvTest, DropsWhatWasNotMadeDurable) {
    Write(Env::Default(), "old", "before", true);  // existed before the wrapper saw it
    FaultInjectionEnv env(Env::Default());
    Write(&env, "synced", "kept", true);
    Write(&env, "unsynced", "lost", false);
    ASSERT_TRUE(env.SyncDir(dir_).ok());
    Write(&env, "new-entry", "entry lost", true);  // content synced, folder entry not
    {
        auto f = env.Open(P("old"), OpenMode::kReadWrite);
        ASSERT_TRUE(f.ok());
        ASSERT_TRUE((*f)->WriteAt(0, "AFTER!", 6).ok());  // never synced
    }
    ASSERT_TRUE(env.Rename(P("synced"), P("renamed")).ok());  // rename not made durable
    ASSERT_TRUE(env.DropUnsyncedData().ok());
    EXPECT_EQ(Read("old"), "before");
    EXPECT_EQ(Read("synced"), "kept");
    EXPECT_EQ(Read("renamed"), "<absent>");
    EXPECT_EQ(Read("unsynced"), "");  // the entry was synced, the content not
    EXPECT_EQ(Read("new-entry"), "<absent>");
}

TEST_F(FaultInjectionEnvTest, FailsTheChosenCallOnceOrFromThenOn) {
    for (bool persistent : {false, true}) {
        FaultInjectionEnv env(Env::Default());
        env.FailAt(3, persistent);
        auto f = env.Open(P("f"), OpenMode::kCreate);  // call 1
        ASSERT_TRUE(f.ok());
        EXPECT_TRUE((*f)->WriteAt(0, "abcd", 4).ok());    // call 2
        const Status torn = (*f)->WriteAt(0, "WXYZ", 4);  // call 3 fails, half written
        EXPECT_EQ(torn.code(), Code::kIoError);
        EXPECT_NE(torn.message().find(P("f")), std::string::npos);
        EXPECT_EQ(Read("f"), "WXcd");
        EXPECT_EQ((*f)->Sync().ok(), !persistent);  // call 4
        EXPECT_TRUE(env.fault_hit());
        EXPECT_EQ(env.calls(), 4);
    }
}

TEST_F(FaultInjectionEnvTest, AFullDiskRefusesOnlyWhatWouldGrowAFile) {
    FaultInjectionEnv env(Env::Default());
    env.FillDiskAt(3);
    auto f = env.Open(P("f"), OpenMode::kCreate);  // call 1
    ASSERT_TRUE(f.ok());
    EXPECT_TRUE((*f)->WriteAt(0, "abcd", 4).ok());  // call 2, before the disk filled
    const Status full = (*f)->WriteAt(2, "WXYZ", 4);
    EXPECT_EQ(full.code(), Code::kDiskFull);
    EXPECT_NE(full.message().find(P("f")), std::string::npos);
    EXPECT_EQ(Read("f"), "abWX");                   // what fitted before the space ran out
    EXPECT_TRUE((*f)->WriteAt(0, "ABCD", 4).ok());  // overwriting needs no space
    EXPECT_TRUE((*f)->Truncate(1).ok());
    EXPECT_TRUE((*f)->Sync().ok());
    EXPECT_EQ(Read("f"), "A");
    EXPECT_TRUE(env.fault_hit());
}

}  // namespace
}  // namespace base
