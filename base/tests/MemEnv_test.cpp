// The in-memory Env must behave as the POSIX one does wherever the engine can tell: file content
// and handles across removal and replacement, folders and their listings, path spelling, the
// refusal of non-regular files, locks between calls and threads, and a full disk.
#include "base/testing/MemEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace base {
namespace {

std::string ReadAll(File& f) {
    std::uint64_t n = 0;
    EXPECT_TRUE(f.Size(&n).ok());
    std::string s(n, '\0');
    EXPECT_TRUE(f.ReadExact(0, s.data(), n).ok());
    return s;
}

Status Put(Env& env, const std::string& path, const std::string& text) {
    ASSIGN_OR_RETURN(auto f, env.Open(path, OpenMode::kCreate));
    return f->WriteAt(0, text.data(), text.size());
}

TEST(MemEnv, FilesKeepTheirContentAcrossHandlesRemovalAndRenames) {
    MemEnv env;
    ASSERT_TRUE(env.CreateDir("/d").ok());
    EXPECT_EQ(env.Open("/d/T.DB", OpenMode::kRead).status().code(), Code::kNotFound);
    EXPECT_EQ(env.Open("/none/T.DB", OpenMode::kCreate).status().code(), Code::kNotFound);

    auto f = env.Open("/d/T.DB", OpenMode::kCreateNew);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(env.Open("/d/T.DB", OpenMode::kCreateNew).status().code(), Code::kInvalidArgument);
    ASSERT_TRUE((*f)->WriteAt(4, "tail", 4).ok());  // a write past the end leaves zeros before
    EXPECT_EQ(ReadAll(**f), std::string("\0\0\0\0tail", 8));
    char buf[8];
    std::size_t got = 0;
    ASSERT_TRUE((*f)->ReadAt(6, buf, sizeof buf, &got).ok());
    EXPECT_EQ(got, 2u);  // short at the end of the file
    EXPECT_EQ((*f)->ReadExact(6, buf, 4).code(), Code::kCorrupt);
    ASSERT_TRUE((*f)->Truncate(2).ok());
    EXPECT_EQ(ReadAll(**f), std::string(2, '\0'));

    auto reader = env.Open("/d/T.DB", OpenMode::kRead);
    ASSERT_TRUE(reader.ok());
    EXPECT_FALSE((*reader)->WriteAt(0, "x", 1).ok());

    // A rename replaces its target in one step; the old target's open handle keeps its bytes.
    ASSERT_TRUE(Put(env, "/d/new", "new").ok());
    ASSERT_TRUE(env.Rename("/d/new", "/d/T.DB").ok());
    EXPECT_FALSE(env.Exists("/d/new"));
    EXPECT_EQ(ReadAll(**reader), std::string(2, '\0'));
    auto now = env.Open("/d/T.DB", OpenMode::kRead);
    ASSERT_TRUE(now.ok());
    EXPECT_EQ(ReadAll(**now), "new");
    // Removal takes the name away, not the content of what is open.
    ASSERT_TRUE(env.Remove("/d/T.DB").ok());
    EXPECT_FALSE(env.Exists("/d/T.DB"));
    EXPECT_EQ(ReadAll(**now), "new");
    EXPECT_EQ(env.Remove("/d/T.DB").code(), Code::kNotFound);
    EXPECT_EQ(env.Rename("/d/T.DB", "/d/U.DB").code(), Code::kNotFound);
}

TEST(MemEnv, FoldersPathsAndKindsOfFile) {
    MemEnv env;
    ASSERT_TRUE(env.CreateDir("/a").ok());
    ASSERT_TRUE(env.CreateDir("a/b").ok());  // relative to the root
    EXPECT_EQ(env.CreateDir("/x/y").code(), Code::kNotFound);
    ASSERT_TRUE(Put(env, "/a/./b/../T.DB", "1").ok());
    ASSERT_TRUE(Put(env, "/a/b/U.DB", "22").ok());
    ASSERT_TRUE(env.MakeSpecial("/a/P.DB", FileType::kPipe).ok());

    auto names = env.ListDir("/a/");
    ASSERT_TRUE(names.ok());
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{"P.DB", "T.DB", "b"}));
    EXPECT_EQ(env.ListDir("/a/T.DB").status().code(), Code::kNotFound);
    EXPECT_TRUE(env.IsDirectory("/a/b"));
    EXPECT_FALSE(env.IsDirectory("/a/T.DB"));
    EXPECT_EQ(*env.RealPath("a/b/../T.DB"), "/a/T.DB");
    EXPECT_EQ(env.RealPath("/a/none").status().code(), Code::kNotFound);

    auto t = env.Stat("/a/T.DB"), u = env.Stat("/a/b/U.DB");
    ASSERT_TRUE(t.ok() && u.ok());
    EXPECT_EQ(t->type, FileType::kRegular);
    EXPECT_EQ(u->size, 2u);
    EXPECT_NE(t->inode, u->inode);
    EXPECT_EQ(env.Stat("/a/b")->type, FileType::kDirectory);

    // Nothing but a regular file opens.
    for (const char* p : {"/a/P.DB", "/a/b"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(env.Open(p, OpenMode::kRead).status().code(), Code::kIoError);
        EXPECT_EQ(env.Open(p, OpenMode::kCreate).status().code(), Code::kIoError);
    }
    EXPECT_EQ(env.Remove("/a/b").code(), Code::kIoError);

    // A folder moves with what it holds.
    ASSERT_TRUE(env.Rename("/a/b", "/c").ok());
    EXPECT_TRUE(env.Exists("/c/U.DB"));
    EXPECT_FALSE(env.Exists("/a/b/U.DB"));
    EXPECT_FALSE(env.Rename("/a", "/a/inside").ok());
}

TEST(MemEnv, RangeLocksExcludeAcrossOpensAndWaitForTheHolder) {
    MemEnv env;
    ASSERT_TRUE(env.Open("/T.DB", OpenMode::kCreate).ok());
    constexpr std::uint64_t at = std::uint64_t{1} << 62;
    auto r1 = env.Open("/T.DB", OpenMode::kRead);
    auto r2 = env.Open("/T.DB", OpenMode::kRead);
    auto w = env.Open("/T.DB", OpenMode::kReadWrite);
    ASSERT_TRUE(r1.ok() && r2.ok() && w.ok());
    EXPECT_TRUE((*r1)->Lock(at, 1, LockKind::kShared, 0).ok());
    EXPECT_TRUE((*r2)->Lock(at, 1, LockKind::kShared, 0).ok());
    EXPECT_EQ((*r1)->Lock(at, 1, LockKind::kExclusive, 0).code(), Code::kReadOnly);
    EXPECT_EQ((*w)->Lock(at, 1, LockKind::kExclusive, 20).code(), Code::kInUse);
    EXPECT_TRUE((*w)->Lock(at + 1, 1, LockKind::kExclusive, 0).ok());  // another range
    (*r1)->Unlock(at, 1);
    r2->reset();  // closing drops its locks
    ASSERT_TRUE((*w)->Lock(at, 1, LockKind::kExclusive, 0).ok());
    EXPECT_EQ((*r1)->Lock(at, 1, LockKind::kShared, 0).code(), Code::kInUse);

    // A waiter gets the lock as soon as its holder lets go on another thread.
    std::atomic<bool> released{false};
    std::thread holder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
        w->reset();
    });
    EXPECT_TRUE((*r1)->Lock(at, 1, LockKind::kShared, 10'000).ok());
    EXPECT_TRUE(released);
    holder.join();
}

TEST(MemEnv, ThreadsShareFilesSafelyAndAFullDiskRefusesWrites) {
    MemEnv env;
    ASSERT_TRUE(Put(env, "/shared", "").ok());
    constexpr int kThreads = 4, kWrites = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&env, t] {
            auto f = env.Open("/shared", OpenMode::kReadWrite);
            ASSERT_TRUE(f.ok());
            for (int k = 0; k < kWrites; ++k) {
                const char c = static_cast<char>('a' + t);
                ASSERT_TRUE(
                    (*f)->WriteAt(static_cast<std::uint64_t>(k * kThreads + t), &c, 1).ok());
                ASSERT_TRUE((*f)->Sync().ok());
            }
        });
    }
    for (auto& t : threads) t.join();
    auto f = env.Open("/shared", OpenMode::kRead);
    ASSERT_TRUE(f.ok());
    const std::string all = ReadAll(**f);
    ASSERT_EQ(all.size(), std::size_t{kThreads * kWrites});
    for (std::size_t k = 0; k < all.size(); ++k)
        EXPECT_EQ(all[k], 'a' + static_cast<int>(k % kThreads));
    EXPECT_EQ(env.syncs(), kThreads * kWrites);

    env.SetMaxFileSize(1000);
    auto g = env.Open("/shared", OpenMode::kReadWrite);
    ASSERT_TRUE(g.ok());
    EXPECT_TRUE((*g)->WriteAt(999, "x", 1).ok());
    EXPECT_EQ((*g)->WriteAt(1000, "x", 1).code(), Code::kDiskFull);
    EXPECT_EQ((*g)->Truncate(1001).code(), Code::kDiskFull);
}

}  // namespace
}  // namespace base
