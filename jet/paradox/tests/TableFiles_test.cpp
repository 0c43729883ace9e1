// Which files a table name reaches: each table's files are its own when names differ only in
// case (on a case-sensitive file system), a real ambiguity is refused naming both files, a table
// reached through a symbolic link is the real one with its companions, lock and journal, and a
// write never goes through a file that has another name.
#include "jet/paradox/internal/TableFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::FromUtf8;
using base::Status;
using base::Value;

namespace {

namespace fs = std::filesystem;
using testing::Field;
using testing::TestDir;

// The key and the memo field give each table a .PX and an .MB beside its .DB, the companions that
// the tests below rename, link and compare.
TableSchema MemoSchema() {
    TableSchema s;
    s.fields = {Field("番号", FieldType::kLong, 4), Field("メモ", FieldType::kMemo, 11)};
    s.key_fields = 1;
    s.block_size = 1024;
    return s;
}

// The forty dots make "upper1" 46 characters, well past the 11 declared for the memo field.
// Expected rows are built here too, so they carry the same padding as the stored ones.
Record Row(int k, const std::string& memo) {
    return {Value::Int(k), Value::Text(FromUtf8(memo + std::string(40, '.')))};
}

// A keyed table with memos made under `name` in `dir`.
void MakeTable(const std::string& dir, const std::u16string& name, const std::string& memo) {
    // A failed ASSERT leaves only this helper; the calling test goes on with whatever was made so
    // far.
    ASSERT_TRUE(Table::Create(Env::Default(), dir, name, MemoSchema()).ok());
    auto t = Table::Open(Env::Default(), dir, name, Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    // The digit after `memo` is the key: "upper" stores the rows that a test then expects as
    // Row(1, "upper1") and Row(2, "upper2").
    ASSERT_TRUE(testing::AppendRows(**t, {Row(1, memo + "1"), Row(2, memo + "2")}).ok());
}

// The table made as `from` in a folder of its own, its files moved into `dir` as `to`.
void MakeTableAs(const std::string& dir, const std::string& to, const std::string& memo) {
    // In a folder of its own, Create never meets a table in `dir` whose name differs only in case.
    // The folder goes when this returns, so the files must have been moved out by then.
    TestDir other;
    MakeTable(other.path(), u"X", memo);
    for (const char* ext : {".DB", ".PX", ".MB"}) {
        // rename throws if a file is missing, so this also shows that the table has all three. It
        // cannot cross file systems, so both folders must be on the same one.
        fs::rename(other.File(std::string("X") + ext), dir + "/" + to + ext);
    }
}

// Opens the table anew for each read, so rows come from the files and not from a writer's handle.
// A failure is recorded and gives no rows; EXPECT is used because ASSERT needs a function that
// returns void.
std::vector<Record> Rows(const std::string& dir, const std::u16string& name) {
    auto t = Table::Open(Env::Default(), dir, name, Table::Access::kRead);
    EXPECT_TRUE(t.ok()) << t.status().message();
    if (!t.ok()) return {};
    auto rows = testing::ReadAll(**t);
    EXPECT_TRUE(rows.ok()) << rows.status().message();
    return rows.ok() ? rows->rows : std::vector<Record>{};
}

// A refusal at the open and one at the insert come back alike, as the first failing status. The
// table is closed again on return, so a snapshot taken afterwards sees the finished files.
Status Insert(const std::string& dir, const std::u16string& name, const Record& row) {
    ASSIGN_OR_RETURN(auto t, Table::Open(Env::Default(), dir, name, Table::Access::kWrite));
    return t->Insert(row, nullptr).status();
}

// The entries of a folder whose names start with `prefix` (exact case), with their bytes.
std::map<std::string, std::string> FilesOf(const std::string& dir, const std::string& prefix) {
    auto all = testing::Snapshot(dir);
    std::map<std::string, std::string> out;
    for (auto& [name, bytes] : all) {
        // Callers pass the dot as well: "T." takes T.DB, T.PX, T.MB and T.DB.j2p-lock, but nothing
        // that belongs to t.
        if (name.compare(0, prefix.size(), prefix) == 0) out[name] = bytes;
    }
    return out;
}

TEST(TableFiles, NamesThatDifferOnlyInCaseAreTwoTables) {
    TestDir dir;
    MakeTable(dir.path(), u"T", "upper");
    MakeTableAs(dir.path(), "t", "lower");
    EXPECT_EQ(Rows(dir.path(), u"T"), (std::vector<Record>{Row(1, "upper1"), Row(2, "upper2")}));
    EXPECT_EQ(Rows(dir.path(), u"t"), (std::vector<Record>{Row(1, "lower1"), Row(2, "lower2")}));

    // Writing one never changes a byte of the other's files.
    const auto upper = FilesOf(dir.path(), "T.");
    ASSERT_TRUE(Insert(dir.path(), u"t", Row(3, "lower3")).ok());
    EXPECT_EQ(FilesOf(dir.path(), "T."), upper);
    const auto lower = FilesOf(dir.path(), "t.");
    ASSERT_TRUE(Insert(dir.path(), u"T", Row(3, "upper3")).ok());
    EXPECT_EQ(FilesOf(dir.path(), "t."), lower);
    EXPECT_EQ(Rows(dir.path(), u"t").back(), Row(3, "lower3"));
    EXPECT_EQ(Rows(dir.path(), u"T").back(), Row(3, "upper3"));

    // Nor does dropping one.
    const auto upper_now = FilesOf(dir.path(), "T.");
    ASSERT_TRUE(Table::Drop(Env::Default(), dir.path(), u"t").ok());
    EXPECT_EQ(FilesOf(dir.path(), "t."), (std::map<std::string, std::string>{}));
    EXPECT_EQ(FilesOf(dir.path(), "T."), upper_now);
}

TEST(TableFiles, CompanionsGoWithTheirOwnSpellingAndAmbiguityIsRefused) {
    struct Case {
        const char* what;
        std::vector<const char*> files;
        const char* name;
        const char* db;  // the files found, or the two that cannot be told apart
        const char* px;
        const char* mb;
    } cases[] = {
        {"one table, companions in another case",
         {"T.DB", "t.px", "t.MB"},
         "T",
         "T.DB",
         "t.px",
         "t.MB"},
        {"the asked spelling wins",
         {"Ab.DB", "AB.DB", "Ab.PX", "AB.PX"},
         "AB",
         "AB.DB",
         "AB.PX",
         "AB.MB"},
        {"the .DB's own spelling wins", {"T.DB", "T.PX", "t.PX"}, "t", "T.DB", "T.PX", "T.MB"},
        {"another table's companion is not taken",
         {"T.DB", "t.DB", "T.MB"},
         "t",
         "t.DB",
         "t.PX",
         "t.MB"},
        {"lower-case extensions", {"T.db", "T.px"}, "T", "T.db", "T.px", "T.mb"},
        {"two .DB of the asked spelling", {"T.DB", "T.db"}, "T", "T.DB", "T.db", nullptr},
        {"two .DB of other spellings", {"AB.DB", "ab.DB"}, "Ab", "AB.DB", "ab.DB", nullptr},
        {"two companions of one spelling", {"T.DB", "T.MB", "T.mb"}, "T", "T.MB", "T.mb", nullptr},
        {"two companions of other spellings",
         {"T.DB", "t.MB", "t.mb"},
         "T",
         "t.MB",
         "t.mb",
         nullptr},
        {"a companion of neither table",
         {"Ab.DB", "AB.DB", "ab.MB"},
         "Ab",
         "ab.MB",
         "AB.DB",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        for (const char* f : c.files) std::ofstream(dir.File(f)) << f;
        auto found = TableFiles::Find(Env::Default(), dir.path(), FromUtf8(c.name));
        if (c.mb == nullptr) {
            ASSERT_FALSE(found.ok());
            EXPECT_EQ(found.status().code(), Code::kInvalidArgument);
            const std::string& m = found.status().message();
            EXPECT_NE(m.find(std::string("「") + c.db + "」"), std::string::npos) << m;
            EXPECT_NE(m.find(std::string("「") + c.px + "」"), std::string::npos) << m;
            continue;
        }
        ASSERT_TRUE(found.ok()) << found.status().message();
        EXPECT_EQ(found->db, c.db);
        EXPECT_EQ(found->px, c.px);
        EXPECT_EQ(found->mb, c.mb);
        EXPECT_EQ(found->marker, std::string(c.db) + ".j2p-marker");
        EXPECT_EQ(found->journal, std::string(c.db) + ".j2p-journal");
    }
}

TEST(TableFiles, ASymbolicLinkReachesTheRealTableItsMarkerAndJournal) {
    TestDir top;
    const std::string real = top.Sub("real"), other = top.Sub("other");
    MakeTable(real, u"ParaTest", "real");
    // Beside the link: stale companions of an older copy, which must never be read or written.
    MakeTable(other, u"ParaTest", "stale");
    fs::remove(other + "/ParaTest.DB");
    fs::create_symlink(real + "/ParaTest.DB", other + "/ParaTest.DB");
    fs::create_symlink(real + "/ParaTest.DB", other + "/Alias.DB");
    const auto stale = testing::Snapshot(other);

    auto files = TableFiles::Find(Env::Default(), other, u"Alias");
    ASSERT_TRUE(files.ok()) << files.status().message();
    EXPECT_EQ(files->Path(files->mb), fs::canonical(real).string() + "/ParaTest.MB");
    EXPECT_EQ(files->Path(files->marker), fs::canonical(real).string() + "/ParaTest.DB.j2p-marker");
    EXPECT_EQ(files->Path(files->journal),
              fs::canonical(real).string() + "/ParaTest.DB.j2p-journal");

    const std::vector<Record> want = {Row(1, "real1"), Row(2, "real2")};
    EXPECT_EQ(Rows(other, u"ParaTest"), want);
    EXPECT_EQ(Rows(other, u"Alias"), want);
    ASSERT_TRUE(Insert(other, u"ParaTest", Row(3, "real3")).ok());
    ASSERT_TRUE(Insert(other, u"Alias", Row(4, "real4")).ok());
    EXPECT_EQ(Rows(real, u"ParaTest").size(), 4u);
    EXPECT_EQ(Rows(real, u"ParaTest").back(), Row(4, "real4"));
    EXPECT_EQ(testing::Snapshot(other), stale);

    // Two paths to the table exclude each other.
    auto by_link = Table::Open(Env::Default(), other, u"ParaTest", Table::Access::kWrite);
    auto by_name = Table::Open(Env::Default(), real, u"ParaTest", Table::Access::kWrite, 50);
    auto by_alias = Table::Open(Env::Default(), other, u"Alias", Table::Access::kWrite, 50);
    ASSERT_TRUE(by_link.ok() && by_name.ok() && by_alias.ok());
    {
        auto app = (*by_link)->BeginAppend();
        ASSERT_TRUE(app.ok());
        EXPECT_EQ((*by_name)->Insert(Row(5, "x"), nullptr).status().code(), Code::kInUse);
    }
    {
        auto app = (*by_name)->BeginAppend();
        ASSERT_TRUE(app.ok());
        EXPECT_EQ((*by_alias)->Insert(Row(5, "x"), nullptr).status().code(), Code::kInUse);
    }

    // Dropping through the link would remove another folder's files: refused.
    const auto before = testing::Snapshot(real);
    EXPECT_EQ(Table::Drop(Env::Default(), other, u"Alias").code(), Code::kUnsupported);
    EXPECT_EQ(testing::Snapshot(real), before);
}

TEST(TableFiles, LinksThatLeadNowhereOrToNoTableAreClearErrors) {
    TestDir dir;
    std::ofstream(dir.File("notes.txt")) << "not a table";
    fs::create_symlink(dir.File("gone.DB"), dir.File("Dangling.DB"));
    fs::create_symlink(dir.File("notes.txt"), dir.File("Text.DB"));
    for (const char* name : {"Dangling", "Text"}) {
        SCOPED_TRACE(name);
        auto t = Table::Open(Env::Default(), dir.path(), FromUtf8(name), Table::Access::kRead);
        ASSERT_FALSE(t.ok());
        EXPECT_EQ(t.status().code(), Code::kIoError);
        // The message must name the link that was asked for, not the file it points to.
        EXPECT_NE(t.status().message().find(dir.File(name + std::string(".DB"))), std::string::npos)
            << t.status().message();
    }
}

TEST(TableFiles, AFileWithAnotherNameIsReadButNeverWritten) {
    struct Case {
        const char* what;
        const char* file;  // of the table in "real", given a second name
        bool symbolic;     // a symbolic link to a copy elsewhere instead of a hard link
    } cases[] = {
        {"hard-linked table", "ParaTest.DB", false},
        {"hard-linked memo file", "ParaTest.MB", false},
        {"hard-linked primary index", "ParaTest.PX", false},
        {"memo file that is a symbolic link", "ParaTest.MB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir top;
        const std::string real = top.Sub("real"), other = top.Sub("other");
        MakeTable(real, u"ParaTest", "real");
        const std::string path = real + "/" + c.file;
        if (c.symbolic) {
            // The file is moved, not copied, so the link leads to the only memo file and the read
            // below has to follow it.
            fs::rename(path, other + "/" + c.file);
            fs::create_symlink(other + "/" + c.file, path);
        } else {
            fs::create_hard_link(path, other + "/" + c.file);
        }
        EXPECT_EQ(Rows(real, u"ParaTest"), (std::vector<Record>{Row(1, "real1"), Row(2, "real2")}));
        // Taken after the read, so that files an open may leave behind do not count as changes
        // made by the refused insert.
        const auto before = testing::Snapshot(real);
        const auto before_other = testing::Snapshot(other);
        Status s = Insert(real, u"ParaTest", Row(3, "real3"));
        EXPECT_EQ(s.code(), Code::kUnsupported) << s.message();
        // The message names the file inside the table's own folder, even when the memo's bytes are
        // kept in the other one.
        EXPECT_NE(s.message().find("「" + path + "」"), std::string::npos) << s.message();
        EXPECT_EQ(testing::Snapshot(real), before);
        // Needed for the symbolic link: the snapshot of `real` shows only the link's target there,
        // so changed memo bytes would appear only in `other`.
        EXPECT_EQ(testing::Snapshot(other), before_other);
    }
}

}  // namespace
}  // namespace jet::paradox
