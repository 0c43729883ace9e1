// The rollback journal belongs to the files it was written for: a journal left behind by an
// interrupted write is played back onto those files only. When the table's files were replaced
// meanwhile (a restore from a backup, a copy by hand), the journal is neither applied nor
// removed, reading still works, and every write is refused naming the journal until the user
// moves it aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "base/testing/DenyingEnv.h"
#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/Interrupted.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::FromUtf8;
using base::Status;
using base::Value;

namespace {

using testing::TestDir;

constexpr const char* kJournal = "T.DB.j2p-journal";

TableSchema MemoSchema() { return testing::MemoSchema(40, 1024); }

void MakeTable(const std::string& dir, int first, int count) {
    ASSERT_TRUE(Table::Create(Env::Default(), dir, u"T", MemoSchema()).ok());
    auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    std::vector<Record> rows;
    for (int k = first; k < first + count; ++k) {
        rows.push_back({Value::Int(k), Value::Text(FromUtf8("名前" + std::to_string(k))),
                        Value::Text(FromUtf8(std::string(k % 4 ? 20 : 300, 'a' + k % 26)))});
    }
    ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
}

std::map<std::string, std::vector<std::uint8_t>> Files(const std::string& dir) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!testing::IsMarker(e.path()))
            out[e.path().filename().string()] = base::testing::ReadFileBytes(e.path().string());
    }
    return out;
}

// Puts the files of `from` in place of those of `to`: as new files, or written over the old ones.
void Restore(const std::string& from, const std::string& to, bool over_the_old_files) {
    for (const char* name : {"T.DB", "T.PX", "T.MB"}) {
        const std::string src = from + "/" + name, dst = to + "/" + name;
        if (over_the_old_files) {
            base::testing::WriteFile(dst, base::testing::ReadFile(src));
        } else {
            std::filesystem::copy_file(src, dst + ".restored");
            std::filesystem::rename(dst + ".restored", dst);
        }
    }
}

std::vector<Record> Rows(const std::string& dir) {
    auto rows = testing::ReadTable(dir, "T");
    EXPECT_TRUE(rows.ok()) << rows.status().message();
    return rows.ok() ? rows->rows : std::vector<Record>{};
}

TEST(Journal, AJournalOfOtherFilesIsNeitherPlayedBackNorRemoved) {
    for (bool over_the_old_files : {false, true}) {
        SCOPED_TRACE(over_the_old_files ? "restored over the old files" : "restored as new files");
        TestDir dir, backup;
        MakeTable(dir.path(), 1, 200);
        MakeTable(backup.path(), 1000, 50);
        testing::LeaveJournalOfDeleteAll(dir.path());
        Restore(backup.path(), dir.path(), over_the_old_files);
        const auto before = Files(dir.path());
        const auto backup_rows = Rows(backup.path());

        EXPECT_TRUE(Rows(dir.path()) == backup_rows) << "reading goes on with the files there";
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        for (const Status& s :
             {(*t)->Insert({Value::Int(5), Value::Null(), Value::Null()}, nullptr).status(),
              (*t)->DeleteAll().status()}) {
            EXPECT_EQ(s.code(), Code::kCorrupt) << s.message();
            EXPECT_NE(s.message().find(dir.File(kJournal)), std::string::npos) << s.message();
            EXPECT_NE(s.message().find("移"), std::string::npos) << "says what to do";
        }
        t->reset();
        EXPECT_EQ(Files(dir.path()), before) << "no file changed, the journal kept";

        // Moved aside by the user, the journal no longer stands in the way.
        std::filesystem::rename(dir.File(kJournal), backup.File("kept-journal"));
        t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        EXPECT_TRUE((*t)->Insert({Value::Int(5), Value::Null(), Value::Null()}, nullptr).ok());
        EXPECT_EQ(Rows(dir.path()).size(), backup_rows.size() + 1);
    }
}

// What a PC sees of a journal another PC's write left on a share: the same files under other
// inode numbers (each client mount numbers the files itself). There the journal is played back
// by its contents; on a local disk the same files as new ones are another table's.
TEST(Journal, ThroughANetworkMountTheContentsDecideWhoseFilesTheyAre) {
    struct NetworkMount : DenyingEnv {
        bool LocksMayStayLocal(const std::string&) override { return true; }
    };
    for (bool network : {true, false}) {
        SCOPED_TRACE(network ? "network mount" : "local disk");
        TestDir dir;
        MakeTable(dir.path(), 1, 200);
        const auto rows = Rows(dir.path());
        testing::LeaveJournalOfDeleteAll(dir.path());
        const std::string copy = dir.path() + "/copy";
        std::filesystem::create_directory(copy);
        for (const char* name : {"T.DB", "T.PX", "T.MB"})
            std::filesystem::copy_file(dir.File(name), copy + "/" + name);
        Restore(copy, dir.path(), /*over_the_old_files=*/false);
        std::filesystem::remove_all(copy);

        NetworkMount mount;
        Env* env = network ? static_cast<Env*>(&mount) : Env::Default();
        auto t = Table::Open(env, dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        if (network) {
            auto read = testing::ReadAll(**t);
            ASSERT_TRUE(read.ok()) << read.status().message();
            EXPECT_TRUE(read->rows == rows) << "the interrupted delete-all is undone";
            EXPECT_FALSE(std::filesystem::exists(dir.File(kJournal)));
        } else {
            const Status s = (*t)->DeleteAll().status();
            EXPECT_EQ(s.code(), Code::kCorrupt) << s.message();
            EXPECT_TRUE(std::filesystem::exists(dir.File(kJournal)));
        }
    }
}

}  // namespace
}  // namespace jet::paradox
