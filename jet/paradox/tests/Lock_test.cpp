// Locking: readers share a table, a writer holds it alone, across connections in one process
// and across processes; a waiting writer gives up with kInUse naming the table. The lock must
// survive the closing of any other descriptor of the same files (which is what releases a
// classic POSIX record lock).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "jet/paradox/testing/Child.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::Status;

namespace {

using testing::Child;
using testing::FoodRow;
using testing::TestDir;

constexpr int kShortWaitMs = 300;

std::unique_ptr<Table> Open(const TestDir& dir, int timeout_ms = kShortWaitMs) {
    auto t =
        Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite, timeout_ms);
    EXPECT_TRUE(t.ok()) << t.status().message();
    return t.ok() ? std::move(*t) : nullptr;
}

void MakeTable(const TestDir& dir) {
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"ParaTest", testing::FoodSchema()).ok());
}

TEST(Lock, ReadersShareAndAWriterIsAloneWithinOneProcess) {
    TestDir dir;
    MakeTable(dir);
    auto a = Open(dir);
    auto b = Open(dir);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->Insert(FoodRow(1, u"g", u"n", 1), nullptr).ok());

    // Two cursors at once (shared), but no writer while one is open.
    auto c1 = a->Scan();
    auto c2 = b->Scan();
    ASSERT_TRUE(c1.ok() && c2.ok());
    const auto t0 = std::chrono::steady_clock::now();
    auto blocked = b->Insert(FoodRow(2, u"g", u"n", 1), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kShortWaitMs));
    EXPECT_EQ(blocked.status().code(), Code::kInUse);
    EXPECT_NE(blocked.status().message().find("ParaTest"), std::string::npos)
        << blocked.status().message();
    // Dropping the table is refused in the same words, and leaves its files.
    const Status drop = Table::Drop(Env::Default(), dir.path(), u"ParaTest", kShortWaitMs);
    EXPECT_EQ(drop.code(), Code::kInUse);
    EXPECT_EQ(drop.message(), blocked.status().message());
    EXPECT_TRUE(Env::Default()->Exists(dir.path() + "/ParaTest.DB"));
    c1->reset();
    c2->reset();

    // An appender holds the table until it commits.
    auto app = a->BeginAppend();
    ASSERT_TRUE(app.ok());
    ASSERT_TRUE((*app)->Add(FoodRow(3, u"g", u"n", 1)).ok());
    EXPECT_EQ(b->Scan().status().code(), Code::kInUse);
    ASSERT_TRUE((*app)->Commit().ok());
    auto rows = testing::ReadAll(*b);
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(rows->rows.size(), 2u);
}

TEST(Lock, AWriterInAnotherProcessExcludesUsUntilItCommits) {
    TestDir dir;
    MakeTable(dir);
    auto t = Open(dir);
    ASSERT_TRUE(t);
    Child child([&](const std::function<void()>& ready_and_wait) {
        auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
        if (!t.ok()) return 1;
        auto app = (*t)->BeginAppend();
        if (!app.ok() || !(*app)->Add(FoodRow(7, u"子", u"別のプロセス", 7)).ok()) return 2;
        ready_and_wait();
        return (*app)->Commit().ok() ? 0 : 3;
    });
    // Opening reads the header, so it waits for the writer too.
    EXPECT_EQ(
        Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kRead, kShortWaitMs)
            .status()
            .code(),
        Code::kInUse);
    EXPECT_EQ(t->Scan().status().code(), Code::kInUse);
    EXPECT_EQ(t->Insert(FoodRow(8, u"g", u"n", 1), nullptr).status().code(), Code::kInUse);
    EXPECT_EQ(child.Finish(), 0);
    auto rows = testing::ReadAll(*t);
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows->rows.size(), 1u);
    EXPECT_TRUE(rows->rows[0] == FoodRow(7, u"子", u"別のプロセス", 7));
}

TEST(Lock, ClosingAnotherDescriptorOfTheFilesKeepsTheLock) {
    TestDir dir;
    MakeTable(dir);
    auto t = Open(dir);
    ASSERT_TRUE(t);
    auto cursor = t->Scan();  // holds the shared lock
    ASSERT_TRUE(cursor.ok());
    // Any other descriptor of the table, opened and closed in this process.
    for (int flags : {O_RDONLY, O_RDWR}) {
        int fd = ::open(dir.File("ParaTest.DB").c_str(), flags);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    auto other = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kRead);
    ASSERT_TRUE(other.ok());
    other->reset();  // a whole connection opened and closed
    Child child([&](const std::function<void()>& ready_and_wait) {
        auto w = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite,
                             kShortWaitMs);
        if (!w.ok()) return 1;
        const Code c = (*w)->Insert(FoodRow(1, u"g", u"n", 1), nullptr).status().code();
        ready_and_wait();
        return c == Code::kInUse ? 0 : 4;
    });
    EXPECT_EQ(child.Finish(), 0) << "the writer got in while a reader held the table";
}

}  // namespace
}  // namespace jet::paradox
