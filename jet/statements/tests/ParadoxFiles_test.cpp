// The program's statements on Paradox folders in the states that users' folders get into: a
// companion file missing, a named pipe where the Jet file should be, the table reached through a
// symbolic or a hard link, tables whose names differ only in case, a journal left for files
// restored since, a keyed table that another program stored out of key order. Each gives exact data
// or an error naming the file, and a refused statement changes no file anywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/Interrupted.h"
#include "jet/paradox/testing/TestDir.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::Code;
using base::Env;

namespace {

namespace fs = std::filesystem;

const std::u16string kShow = u"SELECT * FROM ParaTest \r\n";

class ParadoxFilesTest : public SessionTest {
  protected:
    std::u16string Export(const std::u16string& table = u"ParaTest") const {
        return u"INSERT INTO " + table + u" SELECT * FROM 食品カロリ表" + In(jet_);
    }
    // Every file under the temporary folder with its bytes (or what it is).
    std::map<std::string, std::map<std::string, std::string>> Everything() const {
        std::map<std::string, std::map<std::string, std::string>> out;
        for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
            if (e.is_directory() && !e.is_symlink()) {
                out[e.path().string()] = paradox::testing::Snapshot(e.path().string());
            }
        }
        out[dir_.path()] = paradox::testing::Snapshot(dir_.path());
        return out;
    }
    std::vector<provider::Row> Food() { return Rows(u"SELECT * FROM 食品カロリ表" + In(jet_)); }
    // Empties the temporary folder and lays out the fixture's files again.
    void Afresh() {
        session_.reset();
        for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove_all(e.path());
        SetUp();
    }
};

TEST_F(ParadoxFilesTest, EachStateGivesExactDataOrAnErrorNamingTheFile) {
    const std::string other = dir_.path() + "/other";
    const std::string para = data_ + "/ParaTest.DB";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::u16string statement;
        Code code;          // kOk: the three rows are copied
        std::string names;  // the file the error names
    } cases[] = {
        {"primary index missing", [&] { fs::remove(data_ + "/ParaTest.PX"); }, Export(),
         Code::kCorrupt, data_ + "/ParaTest.PX"},
        {"named pipe for the Jet file",
         [&] {
             fs::remove(jet_);
             ASSERT_EQ(::mkfifo(jet_.c_str(), 0644), 0);
         },
         Export(), Code::kIoError, jet_},
        {"hard link to the table", [&] { fs::create_hard_link(para, other + "/Copy.DB"); },
         Export(), Code::kUnsupported, para},
        {"table through a symbolic link",
         [&] {
             for (const char* ext : {".DB", ".PX"}) {
                 fs::rename(data_ + "/ParaTest" + ext, other + "/ParaTest" + ext);
             }
             fs::create_symlink(other + "/ParaTest.DB", para);
         },
         Export(), Code::kOk, ""},
        {"the same table through a link", [&] { fs::create_symlink(para, data_ + "/Alias.DB"); },
         u"INSERT INTO Alias SELECT * FROM ParaTest", Code::kUnsupported, "Alias"},
        {"a journal of files restored since",
         [&] {
             // A delete that a crash interrupted, then the files back from a backup.
             paradox::testing::CopyFiles(data_, other);
             paradox::testing::LeaveJournalOfDeleteAll(data_, "ParaTest");
             for (const char* name : {"ParaTest.DB", "ParaTest.PX"}) {
                 fs::copy_file(other + "/" + name, data_ + "/" + name + ".restored");
                 fs::rename(data_ + "/" + name + ".restored", data_ + "/" + name);
             }
         },
         Export(), Code::kCorrupt, data_ + "/ParaTest.DB.j2p-journal"},
        {"a keyed table stored out of key order",
         [&] {
             // Records 1 and 2 change places, as a writer that does not sort leaves them.
             Ok(Export());
             auto db = base::testing::ReadFileBytes(para);
             const std::size_t first = 0x800 + 6, size = 72;
             std::swap_ranges(db.begin() + first, db.begin() + first + size,
                              db.begin() + first + size);
             base::testing::WriteFile(para, db);
         },
         u"INSERT INTO ParaTest VALUES (4, '穀類', '玄米', 350)", Code::kCorrupt, para},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Afresh();
        fs::create_directory(other);
        c.make();
        const auto before = Everything();
        const auto start = std::chrono::steady_clock::now();
        auto r = Exec(c.statement);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        if (c.code == Code::kOk) {
            ASSERT_TRUE(r.ok()) << r.status().message();
            EXPECT_EQ(r->rows_affected, 3);
            EXPECT_EQ(Rows(kShow), Food());
            // The real table's index took the rows; none was made beside the link.
            EXPECT_FALSE(fs::exists(data_ + "/ParaTest.PX"));
            EXPECT_NE(paradox::testing::Snapshot(other).at("ParaTest.PX"),
                      before.at(other).at("ParaTest.PX"));
            continue;
        }
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.status().code(), c.code) << r.status().message();
        EXPECT_NE(r.status().message().find(c.names), std::string::npos) << r.status().message();
        EXPECT_EQ(Everything(), before);
    }
}

TEST_F(ParadoxFilesTest, AMissingMemoFileIsNeverMadeAnew) {
    Ok(u"CREATE TABLE メモ (番号 LONG NOT NULL, 本文 MEMO, CONSTRAINT PrimaryKey PRIMARY KEY "
       u"(番号))");
    Ok(u"INSERT INTO メモ VALUES (1, '" + std::u16string(300, u'一') + u"')");
    Ok(u"INSERT INTO メモ VALUES (2, '" + std::u16string(300, u'二') + u"')");
    fs::remove(data_ + "/メモ.MB");
    const auto before = Everything();
    auto r = Exec(u"INSERT INTO メモ VALUES (3, '" + std::u16string(300, u'三') + u"')");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kCorrupt);
    EXPECT_NE(r.status().message().find(data_ + "/メモ.MB"), std::string::npos)
        << r.status().message();
    EXPECT_EQ(Everything(), before);
    // Reading names the missing file rather than showing any other value.
    auto read = Exec(u"SELECT * FROM メモ");
    std::string message = read.ok() ? "" : read.status().message();
    if (read.ok() && read->rowset) {
        provider::Row row;
        provider::Bookmark bm = 0;
        auto more = read->rowset->Next(row, bm);
        message = more.ok() ? "" : more.status().message();
    }
    EXPECT_NE(message.find(data_ + "/メモ.MB"), std::string::npos) << message;
}

TEST_F(ParadoxFilesTest, TablesWhoseNamesDifferOnlyInCaseAreTwo) {
    // paratest is a table of its own beside ParaTest (made elsewhere, as a copy would bring it).
    const std::string other = dir_.path() + "/other";
    fs::create_directory(other);
    auto s = MakeJetSession(Env::Default(), {other, false});
    ASSERT_TRUE(
        Exec(u"CREATE TABLE paratest (番号 LONG NOT NULL, 食品群 TEXT(20), 食品名 TEXT(40), "
             u"キロカロリ DOUBLE, CONSTRAINT PrimaryKey PRIMARY KEY (番号))",
             s.get())
            .ok());
    for (const char* ext : {".DB", ".PX"}) {
        fs::rename(other + "/paratest" + ext, data_ + "/paratest" + ext);
    }
    const auto upper = paradox::testing::Snapshot(data_);
    EXPECT_EQ(Ok(Export(u"paratest")), 3);
    EXPECT_EQ(Rows(u"SELECT * FROM paratest"), Food());
    EXPECT_TRUE(Rows(kShow).empty());
    const auto now = paradox::testing::Snapshot(data_);
    for (const auto& [name, bytes] : upper) {
        if (name.rfind("ParaTest.", 0) == 0) {
            EXPECT_EQ(now.at(name), bytes) << name;
        }
    }
    // Two tables, so copying one into the other is no copy into itself.
    EXPECT_EQ(Ok(u"INSERT INTO ParaTest SELECT * FROM paratest"), 3);
    EXPECT_EQ(Rows(kShow), Food());
}

}  // namespace
}  // namespace jet::testing
