// Crash and fault loop: every write operation is run again and again, failing its Nth call of
// the I/O seam for every N, once (an I/O error) or from then on (a crash, after which whatever
// was not synced is dropped, as in a power loss). After each run the table must be exactly as
// before the operation or exactly as after it (after it when the operation reported success),
// its .PX in step, no journal left over, and still writable.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "base/testing/FaultInjectionEnv.h"
#include "base/testing/SmallDisk.h"
#include "jet/paradox/internal/WriteTransaction.h"
#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::FaultInjectionEnv;
using base::FromUtf8;
using base::Status;
using base::Value;

namespace {

using testing::Field;
using testing::TestDir;

TableSchema MemoSchema(int key_fields) {
    TableSchema s;
    s.fields = {Field("番号", FieldType::kLong, 4), Field("名前", FieldType::kAlpha, 40),
                Field("メモ", FieldType::kMemo, 11)};
    s.key_fields = key_fields;
    s.block_size = 1024;
    return s;
}

Record Row(std::int64_t k, bool long_memo = false) {
    std::string memo =
        long_memo ? std::string(300, 'z') + std::to_string(k) : "短い" + std::to_string(k);
    return {Value::Int(k), Value::Text(FromUtf8("名前" + std::to_string(k))),
            Value::Text(FromUtf8(memo))};
}

Status WithTable(Env* env, const std::string& dir, const std::function<Status(Table&)>& f) {
    ASSIGN_OR_RETURN(auto t, Table::Open(env, dir, u"T", Table::Access::kWrite));
    return f(*t);
}

Status AppendBatch(Env* env, const std::string& dir) {
    return WithTable(env, dir, [](Table& t) {
        ASSIGN_OR_RETURN(auto app, t.BeginAppend());
        for (std::int64_t k : {300, 310, 7, 320, 9, 330})
            RETURN_IF_ERROR(app->Add(Row(k, k % 2 == 0)));
        for (int k = 400; k < 430; ++k) RETURN_IF_ERROR(app->Add(Row(k)));
        return app->Commit();
    });
}

// Finds the row with key k by scanning, and hands it to f with its bookmark.
Status WithRow(Table& t, std::int64_t k, const std::function<Status(Bookmark, const Record&)>& f) {
    ASSIGN_OR_RETURN(auto rows, testing::ReadAll(t));
    for (std::size_t i = 0; i < rows.rows.size(); ++i) {
        if (rows.rows[i][0].i == k) return f(rows.bookmarks[i], rows.rows[i]);
    }
    return Status(Code::kNotFound, "no row");
}

struct Op {
    const char* name;
    int key_fields;
    std::function<Status(Env*, const std::string&)> run;
    std::function<Status(const std::string&)> prepare = nullptr;  // run on the fixture beforehand
};

std::vector<Op> Ops() {
    return {
        {"append batch (keyed)", 1, AppendBatch},
        {"append batch (unkeyed)", 0, AppendBatch},
        {"insert with a block split", 1,
         [](Env* env, const std::string& dir) {
             return WithTable(env, dir,
                              [](Table& t) { return t.Insert(Row(15, true), nullptr).status(); });
         }},
        {"update changing the key", 1,
         [](Env* env, const std::string& dir) {
             return WithTable(env, dir, [](Table& t) {
                 return WithRow(t, 20, [&](Bookmark b, const Record& r) {
                     return t.Update(b, r, Row(1000, true)).status();
                 });
             });
         }},
        {"update in place (unkeyed)", 0,
         [](Env* env, const std::string& dir) {
             return WithTable(env, dir, [](Table& t) {
                 return WithRow(t, 20, [&](Bookmark b, const Record& r) {
                     return t.Update(b, r, Row(21, true)).status();
                 });
             });
         }},
        {"delete", 1,
         [](Env* env, const std::string& dir) {
             return WithTable(env, dir, [](Table& t) {
                 return WithRow(t, 2, [&](Bookmark b, const Record& r) { return t.Delete(b, r); });
             });
         }},
        {"delete all", 1,
         [](Env* env, const std::string& dir) {
             return WithTable(env, dir, [](Table& t) { return t.DeleteAll().status(); });
         }},
        {"drop", 1, [](Env* env, const std::string& dir) { return Table::Drop(env, dir, u"T"); }},
        {"create", 1,
         [](Env* env, const std::string& dir) {
             return Table::Create(env, dir, u"T", MemoSchema(1));
         },
         [](const std::string& dir) { return Table::Drop(Env::Default(), dir, u"T"); }},
    };
}

// The table's rows, or nullopt when it does not exist.
std::optional<std::vector<Record>> State(const std::string& dir) {
    auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kRead);
    if (!t.ok() && t.status().code() == Code::kNotFound) return std::nullopt;
    EXPECT_TRUE(t.ok()) << t.status().message();
    if (!t.ok()) return std::vector<Record>{{Value::Text(u"unreadable")}};
    auto rows = testing::ReadAll(**t);
    EXPECT_TRUE(rows.ok()) << rows.status().message();
    if (!rows.ok()) return std::vector<Record>{{Value::Text(u"unreadable")}};
    return rows->rows;
}

void MakeFixture(const std::string& dir, int key_fields) {
    ASSERT_TRUE(Table::Create(Env::Default(), dir, u"T", MemoSchema(key_fields)).ok());
    auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    std::vector<Record> rows;
    for (int k = 2; k <= 60; k += 2) rows.push_back(Row(k, k % 6 == 0));
    ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
}

void RunFaultLoop(const Op& op, bool crash) {
    TestDir golden, reference;
    MakeFixture(golden.path(), op.key_fields);
    if (op.prepare) {
        ASSERT_TRUE(op.prepare(golden.path()).ok());
    }
    const auto before = State(golden.path());
    testing::CopyFiles(golden.path(), reference.path());
    ASSERT_TRUE(op.run(Env::Default(), reference.path()).ok());
    const auto after = State(reference.path());
    ASSERT_NE(before, after);
    int runs = 0;
    auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int failures = result->total_part_count();
    for (std::int64_t n = 1; n < 5000; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        TestDir work;
        testing::CopyFiles(golden.path(), work.path());
        FaultInjectionEnv env(Env::Default());
        env.FailAt(n, crash);
        const Status s = op.run(&env, work.path());
        if (!env.fault_hit()) {
            EXPECT_TRUE(s.ok()) << s.message();
            break;
        }
        ++runs;
        if (crash) {
            env.ClearFault();
            ASSERT_TRUE(env.DropUnsyncedData().ok());
        }
        const auto state = State(work.path());
        if (s.ok()) {
            EXPECT_EQ(state, after) << "reported success";
        } else {
            EXPECT_TRUE(state == before || state == after) << s.message();
        }
        for (const auto& e : std::filesystem::directory_iterator(work.path())) {
            EXPECT_EQ(e.path().string().find("journal"), std::string::npos) << e.path();
            // A crash while a table is created may leave its temporary files (the next
            // create of that name removes them); they never stand for a table.
            if (state) {
                EXPECT_EQ(e.path().string().find("j2p-new"), std::string::npos) << e.path();
            }
        }
        if (state && op.key_fields > 0) testing::ExpectIndexInStep(work.path(), "T");
        if (state) {
            {
                auto t = Table::Open(Env::Default(), work.path(), u"T", Table::Access::kWrite);
                ASSERT_TRUE(t.ok());
                EXPECT_TRUE((*t)->Insert(Row(5000), nullptr).ok());
            }
            // The next write cleared whatever marker the crash left.
            for (const auto& e : std::filesystem::directory_iterator(work.path()))
                EXPECT_FALSE(testing::IsMarker(e.path())) << e.path();
        }
        if (result->total_part_count() != failures) break;  // one report per operation is enough
    }
    EXPECT_GT(runs, 5);
}

TEST(CrashLoop, EveryCallOfEveryWriteCrashing) {
    for (const Op& op : Ops()) {
        SCOPED_TRACE(op.name);
        RunFaultLoop(op, true);
    }
}

TEST(CrashLoop, EveryCallOfEveryWriteFailingOnce) {
    for (const Op& op : Ops()) {
        SCOPED_TRACE(op.name);
        RunFaultLoop(op, false);
    }
}

// The name and size of every file in the folder.
std::map<std::string, std::uintmax_t> Sizes(const std::string& dir) {
    std::map<std::string, std::uintmax_t> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!testing::IsMarker(e.path())) out[e.path().filename().string()] = e.file_size();
    }
    return out;
}

TEST(CrashLoop, KilledInTheMiddleOfALongAppend) {
    // A real process killed with SIGKILL at different moments of a 100,000-row batch. When the
    // batch is lost, so is everything it appended to the .DB and the .MB.
    for (int delay_ms : {5, 30, 80, 150, 400}) {
        SCOPED_TRACE(delay_ms);
        TestDir dir;
        MakeFixture(dir.path(), 1);
        const auto sizes = Sizes(dir.path());
        const pid_t pid = ::fork();
        if (pid == 0) {
            auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
            if (!t.ok()) ::_exit(1);
            auto app = (*t)->BeginAppend();
            if (!app.ok()) ::_exit(2);
            for (int k = 1000; k < 101000; ++k) {
                if (!(*app)->Add(Row(k, k % 50 == 0)).ok()) ::_exit(3);
            }
            ::_exit((*app)->Commit().ok() ? 0 : 4);
        }
        ::usleep(delay_ms * 1000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto state = State(dir.path());
        ASSERT_TRUE(state.has_value());
        EXPECT_TRUE(state->size() == 30 || state->size() == 100030) << state->size();
        if (state->size() == 30) {
            EXPECT_EQ(Sizes(dir.path()), sizes);
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("T.DB.j2p-journal")));
        testing::ExpectIndexInStep(dir.path(), "T");
    }
}

// Appends rows first, first + 1, ... (count of them) to T in one batch, waits until the helper
// behind the append has synced (up to ten seconds; nothing else syncs after the first row until
// the commit), and then loses the power at the commit: whatever was not synced is dropped.
void AppendAndLosePowerAfterASyncBehind(const std::string& dir,
                                        const std::function<Record(std::int64_t)>& row,
                                        std::int64_t first, std::int64_t count) {
    FaultInjectionEnv env(Env::Default());
    {
        auto t = Table::Open(&env, dir, u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        auto app = (*t)->BeginAppend();
        ASSERT_TRUE(app.ok());
        ASSERT_TRUE((*app)->Add(row(first)).ok());  // starts the journal when a memo goes out
        const std::int64_t before = env.syncs();
        for (std::int64_t k = first + 1; k < first + count; ++k)
            ASSERT_TRUE((*app)->Add(row(k)).ok());
        for (int i = 0; i < 1000 && env.syncs() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_GT(env.syncs(), before);
        env.FailAt(env.calls() + 1, true);  // the power goes
        EXPECT_FALSE((*app)->Commit().ok());
    }
    env.ClearFault();
    ASSERT_TRUE(env.DropUnsyncedData().ok());
}

TEST(CrashLoop, ALongAppendSyncedAheadIsReferencedByNothingAfterACrash) {
    // A long append has its new blocks synced behind it before the commit. A power loss then
    // leaves them on disk past the header's end: the table must read as before, and the next
    // write must cut them off.
    TestDir dir;
    TableSchema schema;
    schema.fields = {Field("番号", FieldType::kLong, 4), Field("名前", FieldType::kAlpha, 40)};
    schema.key_fields = 1;
    schema.block_size = 1024;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"T", schema).ok());
    auto row = [](std::int64_t k) {
        return Record{Value::Int(k), Value::Text(FromUtf8("名前" + std::to_string(k)))};
    };
    {
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        std::vector<Record> rows;
        for (int k = 1; k <= 30; ++k) rows.push_back(row(k));
        ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
    }
    const auto before = State(dir.path());
    const auto sizes = Sizes(dir.path());
    // 18 records a block: 20,000 blocks, well past the size at which syncing ahead starts.
    ASSERT_NO_FATAL_FAILURE(AppendAndLosePowerAfterASyncBehind(dir.path(), row, 1000, 18 * 20000));
    // At least what was appended when the first sync behind the append was asked for.
    EXPECT_GE(Sizes(dir.path())["T.DB"], sizes.at("T.DB") + WriteTransaction::kSyncAheadBytes);
    EXPECT_EQ(State(dir.path()), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File("T.DB.j2p-journal")));
    {
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        EXPECT_TRUE((*t)->Insert(row(31), nullptr).ok());
    }
    EXPECT_LE(Sizes(dir.path())["T.DB"], sizes.at("T.DB") + 1024);
    testing::ExpectIndexInStep(dir.path(), "T");
}

TEST(CrashLoop, ALongMemoAppendSyncedAheadIsCutBackAfterACrash) {
    // The .MB of a long append is synced behind it too, after the journal that can cut it back
    // was made durable. After a power loss the journal takes the .MB back to its old size.
    TestDir dir;
    MakeFixture(dir.path(), 1);
    const auto before = State(dir.path());
    const auto sizes = Sizes(dir.path());
    ASSERT_NO_FATAL_FAILURE(AppendAndLosePowerAfterASyncBehind(
        dir.path(), [](std::int64_t k) { return Row(k, true); }, 1000, 40000));
    EXPECT_GE(Sizes(dir.path())["T.MB"], sizes.at("T.MB") + WriteTransaction::kSyncAheadBytes);
    {
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
    }
    EXPECT_EQ(Sizes(dir.path()), sizes);
    EXPECT_EQ(State(dir.path()), before);
}

TEST(CrashLoop, DiskFullLeavesTheTableAsItWas) {
    TestDir dir;
    MakeFixture(dir.path(), 1);
    const auto before = State(dir.path());
    FaultInjectionEnv env(Env::Default());
    env.FailAt(25, true, Code::kDiskFull);
    const Status s = AppendBatch(&env, dir.path());
    ASSERT_EQ(s.code(), Code::kDiskFull) << s.message();
    EXPECT_NE(s.message().find(dir.path()), std::string::npos);
    env.ClearFault();
    EXPECT_EQ(State(dir.path()), before);
}

TEST(CrashLoop, AFullDiskAtAnyPointGivesBackEverythingAppended) {
    // The disk fills at every call in turn: while new blocks and memos are appended, while the
    // journal is written, while the .PX grows. Each time the write must fail with kDiskFull and
    // leave every file at its old size (the space free again) with the disk still full.
    for (int key_fields : {1, 0}) {
        SCOPED_TRACE(key_fields);
        TestDir golden;
        MakeFixture(golden.path(), key_fields);
        const auto before = State(golden.path());
        const auto sizes = Sizes(golden.path());
        int runs = 0;
        for (std::int64_t n = 1; n < 5000; ++n) {
            SCOPED_TRACE("disk full from call " + std::to_string(n));
            TestDir work;
            testing::CopyFiles(golden.path(), work.path());
            FaultInjectionEnv env(Env::Default());
            env.FillDiskAt(n);
            const Status s = AppendBatch(&env, work.path());
            if (!env.fault_hit()) break;
            ++runs;
            ASSERT_EQ(s.code(), Code::kDiskFull) << s.message();
            EXPECT_EQ(Sizes(work.path()), sizes);
            EXPECT_EQ(State(work.path()), before);
        }
        EXPECT_GT(runs, 5);
    }
}

using base::testing::SmallDisk;

// Rows with memos of `memo` bytes, keys first, first + step, ...
std::vector<Record> MemoRows(int first, int step, int count, std::size_t memo) {
    std::vector<Record> rows;
    for (int i = 0; i < count; ++i) {
        const int k = first + i * step;
        rows.push_back({Value::Int(k), Value::Text(FromUtf8("名前" + std::to_string(k))),
                        Value::Text(FromUtf8(std::string(memo, 'a' + k % 26)))});
    }
    return rows;
}

Status Append(const std::string& dir, const std::vector<Record>& rows) {
    return WithTable(Env::Default(), dir, [&](Table& t) { return testing::AppendRows(t, rows); });
}

TEST(DiskFull, ARealFullDiskGivesBackTheSpaceAndLeavesTheTableAsItWas) {
    // The disk fills while the rows and memos are appended (50,000 rows with 1 KiB memos do not
    // fit in 20 MiB), or while the journal is written (the appended rows fit, but the journal of
    // the existing blocks they split, one row in each of the 541 blocks, does not). Either way the
    // write fails naming the file, every file gets its old size back, and the space is free again.
    struct Case {
        const char* what;
        int existing;  // rows 0, 2, 4, ... before the write
        std::vector<Record> rows;
        bool journal;  // the journal is what does not fit
    };
    const std::vector<Case> cases = {
        {"the appended memos", 1000, MemoRows(100000, 1, 50000, 1024), false},
        {"the journal", 40000, MemoRows(1, 148, 540, 20), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallDisk disk;
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why();
        TableSchema schema = MemoSchema(1);
        schema.block_size = 4096;
        ASSERT_TRUE(Table::Create(Env::Default(), disk.path(), u"T", schema).ok());
        ASSERT_TRUE(Append(disk.path(), MemoRows(0, 2, c.existing, 20)).ok());
        if (c.journal) {
            // Leave room for what the write appends and half of the journal it needs, which
            // holds every block of the table (each one is split).
            TestDir dry;
            testing::CopyFiles(disk.path(), dry.path());
            const auto small = Sizes(dry.path());
            ASSERT_TRUE(Append(dry.path(), c.rows).ok());
            const auto big = Sizes(dry.path());
            const std::uint64_t appended = big.at("T.DB") - small.at("T.DB") + big.at("T.MB") -
                                           small.at("T.MB") + big.at("T.PX");
            ASSERT_TRUE(disk.Fill(appended + small.at("T.DB") / 2));
        }
        const auto sizes = Sizes(disk.path());
        const auto rows = State(disk.path());
        const std::uint64_t free = disk.free_bytes();

        const Status s = Append(disk.path(), c.rows);
        ASSERT_EQ(s.code(), Code::kDiskFull) << s.message();
        EXPECT_NE(s.message().find(c.journal ? "j2p-journal" : disk.path()), std::string::npos)
            << s.message();
        EXPECT_EQ(Sizes(disk.path()), sizes);
        EXPECT_EQ(disk.free_bytes(), free);
        EXPECT_TRUE(State(disk.path()) == rows);
    }
}

}  // namespace
}  // namespace jet::paradox
