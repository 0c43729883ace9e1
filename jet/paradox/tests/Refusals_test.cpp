// Writes refused before anything changes: other Paradox programs' lock files, the header's write
// protection, CREATE where files of the new table's name stand, and secondary indexes; each
// refusal names what is at fault, leaves every file of the folder as it was, and reading goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/testing/FaultInjectionEnv.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::Status;
using base::Value;

namespace {

namespace fs = std::filesystem;
using testing::Snapshot;
using testing::TestDir;

TableSchema Schema() { return testing::MemoSchema(); }
Record Row(std::int64_t k) { return testing::MemoRow(k); }

void MakeTable(const std::string& dir, int rows = 3) {
    ASSERT_TRUE(Table::Create(Env::Default(), dir, u"ParaTest", Schema()).ok());
    auto t = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kWrite);
    ASSERT_TRUE(t.ok()) << t.status().message();
    std::vector<Record> all;
    for (int k = 1; k <= rows; ++k) all.push_back(Row(k));
    ASSERT_TRUE(testing::AppendRows(**t, all).ok());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every kind of write, each on a table open for writing; `dir` is its folder.
struct WriteOp {
    const char* name;
    std::function<Status(Table&, const std::string& dir)> run;
};

std::vector<WriteOp> Writes() {
    auto first = [](Table& t, Bookmark* b, Record* r) {
        auto cursor = t.Scan();
        if (!cursor.ok()) return cursor.status();
        auto more = (*cursor)->Next(*r, *b);
        return more.ok() ? Status::Ok() : more.status();
    };
    return {
        {"DeleteAll", [](Table& t, const std::string&) { return t.DeleteAll().status(); }},
        {"Insert",
         [](Table& t, const std::string&) { return t.Insert(Row(50), nullptr).status(); }},
        {"Update",
         [first](Table& t, const std::string&) {
             Bookmark b = 0;
             Record r;
             RETURN_IF_ERROR(first(t, &b, &r));
             Record changed = r;
             changed[1] = Value::Text(u"変更");
             return t.Update(b, r, changed).status();
         }},
        {"Delete",
         [first](Table& t, const std::string&) {
             Bookmark b = 0;
             Record r;
             RETURN_IF_ERROR(first(t, &b, &r));
             return t.Delete(b, r);
         }},
        {"Append", [](Table& t, const std::string&) { return testing::AppendRows(t, {Row(60)}); }},
        {"Drop",
         [](Table&, const std::string& dir) {
             return Table::Drop(Env::Default(), dir, u"ParaTest");
         }},
    };
}

void ExpectMentions(const Status& s, const std::vector<std::string>& words) {
    for (const std::string& w : words)
        EXPECT_NE(s.message().find(w), std::string::npos) << s.message() << "\n lacks " << w;
}

std::size_t RowCount(const std::string& dir) {
    auto rows = testing::ReadTable(dir, "ParaTest");
    EXPECT_TRUE(rows.ok()) << rows.status().message();
    return rows.ok() ? rows->rows.size() : 0;
}

TEST(ForeignLocks, EachLockFileRefusesEveryWriteNamingItAndNoneIsTouched) {
    struct Case {
        std::vector<std::string> files;  // put in the folder, with bytes of their own
        std::vector<std::string> named;  // the lock files the refusal names (none: no refusal)
        bool folder_wide;                // a create of another table is refused too
    };
    const std::vector<Case> cases = {
        {{"PDOXUSRS.LCK"}, {"PDOXUSRS.LCK"}, true},
        {{"pdoxusrs.lck"}, {"pdoxusrs.lck"}, true},
        {{"Paradox.Lck"}, {"Paradox.Lck"}, true},
        {{"PARATEST.LCK"}, {"PARATEST.LCK"}, false},
        {{"paratest.lck"}, {"paratest.lck"}, false},
        {{"PDOXUSRS.NET", "PARATEST.LCK", "PDOXUSRS.LCK"}, {"PARATEST.LCK", "PDOXUSRS.LCK"}, true},
        // A net file stays for good and shows no user; another table's lock is not this one's.
        {{"PDOXUSRS.NET"}, {}, false},
        {{"paradox.net"}, {}, false},
        {{"OTHER.LCK", "PARATEST.LCK.OLD", "PDOXUSRS.LCK~"}, {}, false},
    };
    for (const Case& c : cases) {
        for (const WriteOp& op : Writes()) {
            SCOPED_TRACE(c.files[0] + " " + op.name);
            TestDir dir;
            MakeTable(dir.path());
            for (const std::string& f : c.files) WriteFile(dir.File(f), "lock bytes of " + f);
            auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
            ASSERT_TRUE(t.ok()) << t.status().message();
            const auto before = Snapshot(dir.path());
            const Status s = op.run(**t, dir.path());
            if (c.named.empty()) {
                EXPECT_TRUE(s.ok()) << s.message();
                for (const std::string& f : c.files)
                    EXPECT_EQ(Snapshot(dir.path())[f], "lock bytes of " + f);
                continue;
            }
            EXPECT_EQ(s.code(), Code::kInUse) << s.message();
            std::vector<std::string> words = c.named;
            words.insert(words.end(),
                         {"「" + dir.path() + "」", "「ParaTest」", "Paradox", "使用中の可能性",
                          "異常終了したときにも残ります", "どの PC でも", "読み取りはできます"});
            ExpectMentions(s, words);
            EXPECT_EQ(s.message().find(".NET"), std::string::npos) << s.message();
            EXPECT_EQ(Snapshot(dir.path()), before);
            EXPECT_EQ(RowCount(dir.path()), 3u);
        }
        TestDir dir;
        for (const std::string& f : c.files) WriteFile(dir.File(f), "x");
        const Status create = Table::Create(Env::Default(), dir.path(), u"Neu", Schema());
        EXPECT_EQ(create.ok(), !c.folder_wide) << c.files[0] << ": " << create.message();
        const Status own = Table::Create(Env::Default(), dir.path(), u"ParaTest", Schema());
        EXPECT_EQ(own.ok(), c.named.empty()) << c.files[0] << ": " << own.message();
    }
}

TEST(ForeignLocks, ATableReachedThroughALinkIsGuardedInBothFolders) {
    TestDir dir;
    const std::string real = dir.Sub("real"), shown = dir.Sub("shown");
    MakeTable(real);
    fs::create_symlink(real + "/ParaTest.DB", shown + "/ParaTest.DB");
    for (const std::string& folder : {real, shown}) {
        SCOPED_TRACE(folder);
        WriteFile(folder + "/PARATEST.LCK", "");
        auto t = Table::Open(Env::Default(), shown, u"ParaTest", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        const Status s = (*t)->DeleteAll().status();
        EXPECT_EQ(s.code(), Code::kInUse) << s.message();
        ExpectMentions(s, {"「" + folder + "」", "PARATEST.LCK"});
        fs::remove(folder + "/PARATEST.LCK");
    }
}

TEST(WriteProtection, TheHeaderFlagRefusesEveryWriteNamingItUntilItIsCleared) {
    for (const WriteOp& op : Writes()) {
        SCOPED_TRACE(op.name);
        TestDir dir;
        MakeTable(dir.path());
        // A connection opened before the flag is set sees it too: the header is read again.
        auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        for (const char flag : {'\x01', '\x02'}) {
            {
                std::fstream f(dir.File("ParaTest.DB"),
                               std::ios::in | std::ios::out | std::ios::binary);
                f.seekp(0x38);
                f.put(flag);
            }
            const auto before = Snapshot(dir.path());
            const Status s = op.run(**t, dir.path());
            EXPECT_EQ(s.code(), Code::kReadOnly) << s.message();
            ExpectMentions(
                s, {"「ParaTest」", "書き込み保護", dir.File("ParaTest.DB"), "読み取りはできます"});
            EXPECT_EQ(Snapshot(dir.path()), before);
            EXPECT_EQ(RowCount(dir.path()), 3u);
        }
        // Cleared by its owner, the same connection writes again.
        {
            std::fstream f(dir.File("ParaTest.DB"),
                           std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(0x38);
            f.put('\0');
        }
        const Status s = op.run(**t, dir.path());
        EXPECT_TRUE(s.ok()) << s.message();
    }
}

TEST(Create, FilesOfTheNewTablesNameAreRefusedNamingThemAndKept) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> named;  // empty: the create goes ahead
    };
    const std::vector<Case> cases = {
        {{"ParaTest.X01"}, {"ParaTest.X01"}},
        {{"ParaTest.VAL"}, {"ParaTest.VAL"}},
        {{"ParaTest.MB"}, {"ParaTest.MB"}},
        {{"ParaTest.PX"}, {"ParaTest.PX"}},
        {{"paratest.yg1"}, {"paratest.yg1"}},
        {{"PARATEST.X02", "ParaTest.VAL", "ParaTest.px"},
         {"PARATEST.X02", "ParaTest.VAL", "ParaTest.px"}},
        // Another table's files; and what a create a crash stopped leaves of its own.
        {{"Other.X01", "Other.PX", "ParaTest2.MB"}, {}},
        {{"ParaTest.DB.j2p-new", "ParaTest.PX", "ParaTest.MB"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files[0]);
        TestDir dir;
        for (const std::string& f : c.files) WriteFile(dir.File(f), "bytes of " + f);
        const auto before = Snapshot(dir.path());
        const Status s = Table::Create(Env::Default(), dir.path(), u"ParaTest", Schema());
        if (c.named.empty()) {
            ASSERT_TRUE(s.ok()) << s.message();
            auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
            ASSERT_TRUE(t.ok()) << t.status().message();
            EXPECT_TRUE(testing::AppendRows(**t, {Row(1), Row(2)}).ok());
            EXPECT_EQ(RowCount(dir.path()), 2u);
            continue;
        }
        EXPECT_EQ(s.code(), Code::kInvalidArgument) << s.message();
        std::vector<std::string> words = c.named;
        words.insert(words.end(), {"「ParaTest」", "「" + dir.path() + "」", "既にあります"});
        ExpectMentions(s, words);
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

// A create stopped by a crash at any call leaves nothing that stops the next create of that
// name (its own leftovers are recognised as such), and the table made then is whole.
TEST(Create, ACreateACrashStoppedAtAnyCallIsFollowedByOneThatWorks) {
    int runs = 0;
    for (std::int64_t n = 1; n < 500; ++n) {
        SCOPED_TRACE("crash at call " + std::to_string(n));
        TestDir dir;
        base::FaultInjectionEnv env(Env::Default());
        env.FailAt(n, true);
        const Status first = Table::Create(&env, dir.path(), u"ParaTest", Schema());
        if (!env.fault_hit()) {
            EXPECT_TRUE(first.ok()) << first.message();
            break;
        }
        ++runs;
        env.ClearFault();
        ASSERT_TRUE(env.DropUnsyncedData().ok());
        const Status again = Table::Create(Env::Default(), dir.path(), u"ParaTest", Schema());
        EXPECT_TRUE(again.ok() || again.code() == Code::kInvalidArgument) << again.message();
        if (!again.ok()) ExpectMentions(again, {"既に存在します"});
        auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        ASSERT_TRUE(testing::AppendRows(**t, {Row(1)}).ok());
        EXPECT_EQ(RowCount(dir.path()), 1u);
    }
    EXPECT_GT(runs, 5);
}

TEST(SecondaryIndexes, TheRefusalNamesEachIndexFile) {
    TestDir dir;
    MakeTable(dir.path());
    fs::copy_file(dir.File("ParaTest.PX"), dir.File("ParaTest.X02"));
    fs::copy_file(dir.File("ParaTest.PX"), dir.File("ParaTest.Y02"));
    WriteFile(dir.File("ParaTest.VAL"), "checks");
    auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    const auto before = Snapshot(dir.path());
    const Status s = (*t)->Insert(Row(9), nullptr).status();
    EXPECT_EQ(s.code(), Code::kUnsupported);
    ExpectMentions(s, {"「ParaTest」", "二次索引", "「ParaTest.X02」", "「ParaTest.Y02」"});
    EXPECT_EQ(s.message().find("VAL"), std::string::npos) << s.message();
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(Drop, RemovesTheTablesOwnFilesAndNothingOfOtherPrograms) {
    TestDir dir;
    MakeTable(dir.path());
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"Other", Schema()).ok());
    fs::copy_file(dir.File("ParaTest.PX"), dir.File("ParaTest.X02"));
    WriteFile(dir.File("ParaTest.VAL"), "checks");
    for (const char* f : {"PDOXUSRS.NET", "OTHER.LCK"})
        WriteFile(dir.File(f), std::string("bytes of ") + f);
    const Status s = Table::Drop(Env::Default(), dir.path(), u"ParaTest");
    ASSERT_TRUE(s.ok()) << s.message();
    for (const char* gone :
         {"ParaTest.DB", "ParaTest.PX", "ParaTest.MB", "ParaTest.X02", "ParaTest.VAL"})
        EXPECT_FALSE(fs::exists(dir.File(gone))) << gone;
    const auto after = Snapshot(dir.path());
    for (const char* kept : {"PDOXUSRS.NET", "OTHER.LCK"})
        EXPECT_EQ(after.at(kept), std::string("bytes of ") + kept);
    for (const char* other : {"Other.DB", "Other.PX", "Other.MB"}) EXPECT_TRUE(after.count(other));
}

}  // namespace
}  // namespace jet::paradox
