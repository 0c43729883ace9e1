// Statement execution over real files: the program's three statements, the provider's error
// table (each error provoked once, the target left as it was), the time-out, and the types that
// travel from a Jet table through a Paradox table back to the consumer.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "base/DateTime.h"
#include "base/testing/DenyingEnv.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::Code;
using base::DaysFromCivil;
using base::Env;
using base::File;
using base::FileInfo;
using base::FromUtf8;
using base::kMsPerDay;
using base::LockKind;
using base::OpenMode;
using base::Result;
using base::Status;
using base::Value;

namespace {

const std::u16string kDelete = u"DELETE FROM ParaTest \r\n";
const std::u16string kShow = u"SELECT * FROM ParaTest \r\n";

std::u16string ExportText(const std::u16string& path) {
    return u"INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\n"
           u"SELECT 番号, 食品群, 食品名, キロカロリ \r\n"
           u"FROM 食品カロリ表 IN \"" +
           path + u"\"\r\n";
}

// An Env that fails every write once armed, the way a full disk does.
class DiskFullEnv final : public Env {
  public:
    std::atomic<bool> full{false};

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
        ASSIGN_OR_RETURN(auto f, base_->Open(path, mode));
        return std::unique_ptr<File>(new Wrapped(std::move(f), this));
    }
    Status Rename(const std::string& a, const std::string& b) override {
        return base_->Rename(a, b);
    }
    Status Remove(const std::string& p) override { return base_->Remove(p); }
    Status SyncDir(const std::string& d) override { return base_->SyncDir(d); }
    bool Exists(const std::string& p) override { return base_->Exists(p); }
    bool IsDirectory(const std::string& p) override { return base_->IsDirectory(p); }
    Result<FileInfo> Stat(const std::string& p) override { return base_->Stat(p); }
    Result<std::string> RealPath(const std::string& p) override { return base_->RealPath(p); }
    Result<std::vector<std::string>> ListDir(const std::string& d) override {
        return base_->ListDir(d);
    }
    Status CreateDir(const std::string& d) override { return base_->CreateDir(d); }
    bool CanAccess(const std::string& p, bool w) override { return base_->CanAccess(p, w); }
    Status CreateDirExclusive(const std::string& d, const FileInfo* like) override {
        return base_->CreateDirExclusive(d, like);
    }
    Status RemoveDir(const std::string& d) override { return base_->RemoveDir(d); }

  private:
    class Wrapped final : public File {
      public:
        Wrapped(std::unique_ptr<File> f, DiskFullEnv* env)
            : File(f->path()), f_(std::move(f)), env_(env) {}
        Status ReadAt(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override {
            return f_->ReadAt(o, b, n, got);
        }
        Status WriteAt(std::uint64_t o, const void* b, std::size_t n) override {
            if (env_->full) return Status(Code::kDiskFull, "ディスクに空きがありません: " + path());
            return f_->WriteAt(o, b, n);
        }
        Status Size(std::uint64_t* s) override { return f_->Size(s); }
        Status Truncate(std::uint64_t s) override {
            if (env_->full) return Status(Code::kDiskFull, "ディスクに空きがありません: " + path());
            return f_->Truncate(s);
        }
        Status Sync() override { return f_->Sync(); }
        Result<base::FileId> Id() override { return f_->Id(); }
        Result<FileInfo> Info() override { return f_->Info(); }
        Status Lock(std::uint64_t o, std::uint64_t n, LockKind k, int ms) override {
            return f_->Lock(o, n, k, ms);
        }
        void Unlock(std::uint64_t o, std::uint64_t n) override { f_->Unlock(o, n); }
        Status ShareAccess(const FileInfo& like) override { return f_->ShareAccess(like); }

      private:
        std::unique_ptr<File> f_;
        DiskFullEnv* env_;
    };
    Env* base_ = Env::Default();
};

TEST_F(SessionTest, TheProgramsStatementsCopyEveryRowOnce) {
    const std::u16string path = FromUtf8(jet_);
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(Ok(kDelete), run == 0 ? 0 : 3);
        EXPECT_EQ(Ok(ExportText(path)), 3);
    }
    auto rows = Rows(kShow);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (provider::Row{Value::Int(2), Value::Text(u"いも及びでん粉類"),
                                      Value::Text(u"じゃがいも（蒸し）"), Value::Double(84)}));
    EXPECT_EQ(rows[2][2], Value::Text(u"\"緑茶\" 'せん茶'"));
    EXPECT_EQ(rows[2][3], Value::Double(2.5));

    {
        // The rowset describes the table's columns, the key first.
        auto r = Exec(kShow);
        ASSERT_TRUE(r.ok());
        const auto& cols = r->rowset->Columns();
        ASSERT_EQ(cols.size(), 4u);
        EXPECT_EQ(cols[0].name, u"番号");
        EXPECT_TRUE(cols[0].key);
        EXPECT_EQ(cols[1].type, provider::DataType::kText);
        EXPECT_EQ(cols[1].size, 20u);
        EXPECT_EQ(r->rows_affected, -1);
    }

    // An empty table gives the columns and no rows; DELETE on it reports 0.
    EXPECT_EQ(Ok(kDelete), 3);
    EXPECT_EQ(Ok(kDelete), 0);
    EXPECT_TRUE(Rows(kShow).empty());
}

TEST_F(SessionTest, EachErrorNamesTheObjectAndLeavesTheTargetAsItWas) {
    Ok(u"INSERT INTO ParaTest VALUES (100, '既存', '残る行', 1.5)");
    const auto before = Rows(kShow);
    ASSERT_EQ(before.size(), 1u);

    const std::string bad = dir_.path() + "/bad.mdb";
    MakeJetFile(bad, u"悪い値",
                {{u"番号", mkmdb::JetType::kLong, 0},
                 {u"食品群", mkmdb::JetType::kText, 60},
                 {u"有無", mkmdb::JetType::kBoolean, 0},
                 {u"大きい", mkmdb::JetType::kDouble, 0}},
                {{Value::Int(1), Value::Text(u"穀類"), Value::Bool(true), Value::Double(1)},
                 {Value::Int(2), Value::Text(u"とても長い食品群の名前です十一文字"),
                  Value::Bool(false), Value::Double(2)},
                 {Value::Int(100), Value::Text(u"重複"), Value::Bool(false), Value::Double(3e9)}});
    // A source whose second row has no number, for the primary key that never takes NULL.
    const std::string nokey = dir_.path() + "/nokey.mdb";
    MakeJetFile(
        nokey, u"番号なし", FoodColumns(),
        {Food(1, u"穀類", u"精白米", 342),
         {Value::Null(), Value::Text(u"藻類"), Value::Text(u"ひじき"), Value::Double(149)}});
    const std::string garbage = dir_.path() + "/garbage.mdb";
    std::ofstream(garbage) << std::string(8192, 'x');
    const std::string truncated = dir_.path() + "/truncated.mdb";
    {
        std::filesystem::copy_file(jet_, truncated);
        std::filesystem::resize_file(truncated, 4096 + 100);
    }
    const std::u16string src = In(jet_), badsrc = In(bad);
    // `n` columns of TEXT(255): "c0 TEXT(255), c1 TEXT(255), …".
    auto Wide = [](int n) {
        std::u16string cols;
        for (int k = 0; k < n; ++k)
            cols += (k ? u", c" : u"c") + FromUtf8(std::to_string(k)) + u" TEXT(255)";
        return cols;
    };

    struct Case {
        const char* label;
        std::u16string text;
        Code code;
        std::vector<std::string> names;  // each must appear in the message
    } cases[] = {
        {"target table missing",
         u"INSERT INTO 無い表 SELECT * FROM 食品カロリ表" + src,
         Code::kNotFound,
         {"無い表", "Data"}},
        {"source table missing",
         u"INSERT INTO ParaTest SELECT * FROM 無い表" + src,
         Code::kNotFound,
         {"無い表", "ForExport.mdb"}},
        {"Jet file missing",
         u"INSERT INTO ParaTest SELECT * FROM 食品カロリ表" + In(dir_.path() + "/none.mdb"),
         Code::kNotFound,
         {"none.mdb"}},
        {"not a Jet file",
         u"INSERT INTO ParaTest SELECT * FROM 食品カロリ表" + In(garbage),
         Code::kCorrupt,
         {"garbage.mdb"}},
        {"corrupt Jet file",
         u"INSERT INTO ParaTest SELECT * FROM 食品カロリ表" + In(truncated),
         Code::kCorrupt,
         {"truncated.mdb"}},
        {"target column missing",
         u"INSERT INTO ParaTest (番号, 無い列) SELECT 番号, 食品群 FROM 食品カロリ表" + src,
         Code::kColumnNotFound,
         {"無い列", "ParaTest"}},
        {"source column missing",
         u"INSERT INTO ParaTest (番号) SELECT 無い列 FROM 食品カロリ表" + src,
         Code::kColumnNotFound,
         {"無い列", "食品カロリ表"}},
        {"count mismatch",
         u"INSERT INTO ParaTest (番号, 食品群) SELECT 番号 FROM 食品カロリ表" + src,
         Code::kCountMismatch,
         {"2", "1"}},
        {"type mismatch",
         u"INSERT INTO ParaTest (番号, 食品群) SELECT 番号, 有無 FROM 悪い値" + badsrc,
         Code::kTypeMismatch,
         {"有無", "食品群"}},
        {"value too long",
         u"INSERT INTO ParaTest (番号, 食品群) SELECT 番号, 食品群 FROM 悪い値" + badsrc,
         Code::kTooLong,
         {"番号が 2 の行の値「とても長い", "食品群",
          "34 バイト、上限 20 バイト (テーブル「悪い値」の 2 行目)。"}},
        {"value too long in VALUES",
         u"INSERT INTO ParaTest (番号, 食品群) VALUES (5, 'とても長い食品群の名前です十一文字')",
         Code::kTooLong,
         {"番号が 5 の行の値「とても長い", "食品群", "上限 20 バイト (1 行目)。"}},
        {"out of range",
         u"INSERT INTO ParaTest (番号) SELECT 大きい FROM 悪い値" + badsrc,
         Code::kOutOfRange,
         {"テーブル「悪い値」の 3 行目の値 3e+09 を", "番号"}},
        {"duplicate key",
         u"INSERT INTO ParaTest (番号) SELECT 番号 FROM 悪い値" + badsrc,
         Code::kDuplicateKey,
         {"100"}},
        {"NULL into the key",
         u"INSERT INTO ParaTest (番号, 食品群) VALUES (NULL, '穀類')",
         Code::kInvalidArgument,
         {"1 行目の値 NULL を", "番号", "主キー"}},
        {"NULL into the key from a copy",
         u"INSERT INTO ParaTest SELECT * FROM 番号なし" + In(nokey),
         Code::kInvalidArgument,
         {"テーブル「番号なし」の 2 行目の値 NULL を", "番号", "主キー"}},
        {"key left out",
         u"INSERT INTO ParaTest (食品群) VALUES ('穀類')",
         Code::kInvalidArgument,
         {"番号", "ParaTest", "主キー"}},
        {"key left out of a copy",
         u"INSERT INTO ParaTest (食品群, 食品名) SELECT 食品群, 食品名 FROM 食品カロリ表" + src,
         Code::kInvalidArgument,
         {"番号", "ParaTest", "主キー"}},
        {"syntax", u"DELETE ParaTest \r\n", Code::kSyntax, {"1 行 8 文字目"}},
        {"unsupported statement",
         u"UPDATE ParaTest SET 食品群 = 'x'",
         Code::kUnsupported,
         {"UPDATE"}},
        {"unsupported WHERE",
         u"DELETE FROM ParaTest WHERE 番号 = 100",
         Code::kUnsupported,
         {"WHERE"}},
        {"write into a Jet file",
         u"DELETE FROM 食品カロリ表" + src,
         Code::kUnsupported,
         {"データベース ファイル「" + jet_ + "」のテーブル「食品カロリ表」への書き込み"}},
        {"insert into a Jet file",
         u"INSERT INTO 食品カロリ表 IN '" + FromUtf8(jet_) + u"' SELECT * FROM ParaTest",
         Code::kUnsupported,
         {"データベース ファイル「" + jet_ + "」のテーブル「食品カロリ表」への書き込み"}},
        {"same table",
         u"INSERT INTO ParaTest SELECT * FROM ParaTest",
         Code::kUnsupported,
         {"ParaTest"}},
        {"name reaching outside",
         u"SELECT * FROM [../Data/ParaTest]",
         Code::kInvalidArgument,
         {"../Data/ParaTest"}},
        {"IN folder missing",
         u"SELECT * FROM ParaTest IN '' [Paradox 5.x;DATABASE=" + FromUtf8(dir_.path()) + u"/無い]",
         Code::kNotFound,
         {"無い"}},
        {"parameter without value",
         u"INSERT INTO ParaTest (番号) VALUES (?)",
         Code::kInvalidArgument,
         {"1 番目"}},
        {"NOT NULL off the key",
         u"CREATE TABLE t2 (a LONG, b TEXT NOT NULL, PRIMARY KEY (a))",
         Code::kUnsupported,
         {"b"}},
        {"key not leading",
         u"CREATE TABLE t2 (a LONG, b LONG PRIMARY KEY)",
         Code::kUnsupported,
         {"b"}},
        {"table exists", u"CREATE TABLE paratest (a LONG)", Code::kInvalidArgument, {"paratest"}},
        {"record wider than a block",
         u"CREATE TABLE 広い (" + Wide(17) + u")",
         Code::kInvalidArgument,
         {"「広い」", "4335 バイト", "ブロック 4096 バイト", "4090 バイト"}},
        {"text column too wide",
         u"CREATE TABLE t2 (a TEXT(300))",
         Code::kInvalidArgument,
         {"「a」", "TEXT(300)", "255"}},
        {"column name too long",
         u"CREATE TABLE t2 (" + std::u16string(26, u'列') + u" LONG)",
         Code::kInvalidArgument,
         {"26 文字", "25 文字"}},
    };
    for (const Case& c : cases) {
        auto r = Exec(c.text);
        ASSERT_FALSE(r.ok()) << c.label;
        EXPECT_EQ(r.status().code(), c.code) << c.label << ": " << r.status().message();
        for (const std::string& name : c.names) {
            EXPECT_NE(r.status().message().find(name), std::string::npos)
                << c.label << ": " << r.status().message() << " lacks " << name;
        }
        EXPECT_EQ(Rows(kShow), before) << c.label;
    }
}

// A Jet file in a folder that cannot be searched is not missing: the message says why it cannot
// be read, as the reader words it, for the file that is there and for one that may not be.
TEST_F(SessionTest, AJetFileInAFolderThatCannotBeSearchedIsNotMissing) {
    const std::string shut = dir_.path() + "/DB_MDB";
    std::filesystem::create_directory(shut);
    std::filesystem::copy_file(jet_, shut + "/ForExport.mdb");
    DenyingEnv env;
    env.no_search.insert(shut);
    auto session = MakeJetSession(&env, {data_, false});
    for (const std::string& file : {shut + "/ForExport.mdb", shut + "/none.mdb"}) {
        auto r = Exec(ExportText(FromUtf8(file)), session.get());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.status().code(), Code::kIoError) << r.status().message();
        EXPECT_NE(r.status().message().find("フォルダー「" + shut + "」を開く権限がない"),
                  std::string::npos)
            << r.status().message();
    }
}

TEST_F(SessionTest, FolderReadOnlyInUseAndDiskFull) {
    Ok(ExportText(FromUtf8(jet_)));
    const auto before = Rows(kShow);

    auto gone = MakeJetSession(Env::Default(), {dir_.path() + "/消えたフォルダー", false});
    auto r = Exec(kShow, gone.get());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kNotFound);
    EXPECT_NE(r.status().message().find("消えたフォルダー"), std::string::npos)
        << r.status().message();

    auto reader = MakeJetSession(Env::Default(), {data_, true});
    r = Exec(kDelete, reader.get());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kReadOnly);
    EXPECT_EQ(Rows(kShow, reader.get()), before);

    {
        // Another writer holds the table: the statement waits a few seconds, then gives up.
        auto other = paradox::Table::Open(Env::Default(), data_, u"ParaTest",
                                          paradox::Table::Access::kWrite);
        ASSERT_TRUE(other.ok());
        auto batch = (*other)->BeginAppend();
        ASSERT_TRUE(batch.ok());
        r = Exec(kDelete);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.status().code(), Code::kInUse) << r.status().message();
        EXPECT_NE(r.status().message().find("ParaTest"), std::string::npos) << r.status().message();
    }
    EXPECT_EQ(Rows(kShow), before);

    DiskFullEnv env;
    auto session = MakeJetSession(&env, {data_, false});
    env.full = true;
    r = Exec(kDelete, session.get());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kDiskFull) << r.status().message();
    r = Exec(u"INSERT INTO ParaTest VALUES (50, 'a', 'b', 1)", session.get());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kDiskFull) << r.status().message();
    env.full = false;
    EXPECT_EQ(Rows(kShow), before);
}

TEST_F(SessionTest, ColumnsMatchByNameOrByTheirLists) {
    const std::string shuffled = dir_.path() + "/shuffled.mdb";
    MakeJetFile(
        shuffled, u"食品カロリ表",
        {{u"キロカロリ", mkmdb::JetType::kDouble, 0},
         {u"食品名", mkmdb::JetType::kText, 40},
         {u"番号", mkmdb::JetType::kLong, 0},
         {u"食品群", mkmdb::JetType::kText, 20}},
        {{Value::Double(61), Value::Text(u"りんご"), Value::Int(7), Value::Text(u"果実類")}});
    // Without a column list every source column goes to the target column of its name.
    EXPECT_EQ(Ok(u"INSERT INTO ParaTest SELECT * FROM 食品カロリ表" + In(shuffled)), 1);
    // With lists the n-th value goes to the n-th named column.
    EXPECT_EQ(Ok(u"INSERT INTO ParaTest (食品名, 番号) SELECT 食品群, [番号] FROM 食品カロリ表" +
                 In(jet_)),
              3);
    auto rows = Rows(u"SELECT 番号, 食品群, 食品名, キロカロリ FROM ParaTest");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], (provider::Row{Value::Int(7), Value::Text(u"果実類"), Value::Text(u"りんご"),
                                      Value::Double(61)}));
    EXPECT_EQ(rows[0],
              (provider::Row{Value::Int(1), Value::Null(), Value::Text(u"穀類"), Value::Null()}));
}

// Tables and columns, of the Jet file and of the Paradox folder alike, match by one rule that
// folds the letters of every script Jet folds, not only ASCII.
TEST_F(SessionTest, NamesMatchWithoutRegardToLetterCase) {
    const std::string apples = dir_.path() + "/apples.mdb";
    MakeJetFile(apples, u"Äpfel", {{u"äpfel", mkmdb::JetType::kDouble, 0}},
                {{Value::Double(1.5)}, {Value::Double(2)}});
    const std::u16string in = u" IN '" + FromUtf8(apples) + u"'";
    EXPECT_EQ(Rows(u"SELECT ÄPFEL FROM äpfel" + in).size(), 2u);

    // Paradox names are held in the table's code page (932 here): Greek, Cyrillic, full-width.
    Ok(u"CREATE TABLE 果物 (Вес DOUBLE, Ｎｒ DOUBLE)");
    EXPECT_EQ(Ok(u"INSERT INTO 果物 (ВЕС, ｎｒ) SELECT äPFEL, äpfel FROM ÄPFEL" + in), 2);
    auto rows = Rows(u"SELECT вЕС FROM 果物");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (provider::Row{Value::Double(2)}));

    auto twice = Exec(u"CREATE TABLE Доли (Ключ LONG, КЛЮЧ LONG)");
    EXPECT_EQ(twice.status().code(), Code::kInvalidArgument);
}

TEST_F(SessionTest, CopiesBetweenParadoxFolders) {
    const std::string other = dir_.path() + "/別のフォルダー";
    std::filesystem::create_directory(other);
    const std::u16string in_other = u" IN \"\" [Paradox 5.x;DATABASE=" + FromUtf8(other) + u"]";
    Ok(u"CREATE TABLE 写し" + in_other + u" (番号 LONG PRIMARY KEY, 食品名 TEXT(40), 値 CURRENCY)");
    Ok(ExportText(FromUtf8(jet_)));
    EXPECT_EQ(Ok(u"INSERT INTO 写し" + in_other +
                 u" (番号, 食品名, 値) SELECT 番号, 食品名, キロカロリ FROM ParaTest"),
              3);
    // Back the other way, through the second form of IN, into a fresh table of the session.
    Ok(u"CREATE TABLE 戻し (番号 LONG, 食品名 TEXT(40), 値 DOUBLE)");
    EXPECT_EQ(
        Ok(u"INSERT INTO 戻し SELECT * FROM 写し IN \"" + FromUtf8(other) + u"\" \"Paradox 5.x;\""),
        3);
    auto rows = Rows(u"SELECT * FROM 戻し");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (provider::Row{Value::Int(3), Value::Text(u"\"緑茶\" 'せん茶'"),
                                      Value::Double(2.5)}));
    Ok(u"DROP TABLE 写し" + in_other);
    EXPECT_FALSE(std::filesystem::exists(other + "/写し.DB"));
}

TEST_F(SessionTest, TimeOutStopsTheCopyAndLeavesTheTable) {
    std::vector<std::vector<Value>> rows;
    for (int k = 1; k <= 100'000; ++k) rows.push_back(Food(k, u"穀類", u"試験の行", k * 0.5));
    const std::string big = dir_.path() + "/big.mdb";
    MakeJetFile(big, u"食品カロリ表", FoodColumns(), rows);
    Ok(u"INSERT INTO ParaTest VALUES (-1, '既存', '残る行', 1.5)");
    const auto before = Rows(kShow);

    auto r = Exec(ExportText(FromUtf8(big)), nullptr, std::chrono::milliseconds(1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kTimeout) << r.status().message();
    EXPECT_EQ(Rows(kShow), before);
    // Without the limit the same statement copies every row.
    EXPECT_EQ(Exec(ExportText(FromUtf8(big)), nullptr, std::chrono::milliseconds(0))->rows_affected,
              100'000);
}

TEST_F(SessionTest, ALongCopyFailsAtTheFirstBadRowWhereverItLies) {
    // Rows are read, converted and written on separate threads, many at a time: a failure deep
    // in the source must still name its own row, come before any later one, and leave the table
    // as it was.
    Ok(u"INSERT INTO ParaTest VALUES (-1, '既存', '残る行', 1.5)");
    const auto before = Rows(kShow);
    const std::string big = dir_.path() + "/big.mdb";
    auto make = [&](int bad_row, const std::u16string& bad_name, int duplicate_row) {
        std::vector<std::vector<Value>> rows;
        for (int k = 1; k <= 6000; ++k) {
            const int id = k == duplicate_row ? k - 1 : k;  // the key of the row before
            rows.push_back(Food(id, u"穀類", k == bad_row ? bad_name : u"試験の行", k * 0.5));
        }
        MakeJetFile(big, u"食品カロリ表", FoodColumns(), rows);
    };
    const std::u16string too_long(21, u'長');  // 42 bytes in code page 932, the field has 40

    make(4321, too_long, 0);
    auto r = Exec(ExportText(FromUtf8(big)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kTooLong) << r.status().message();
    EXPECT_NE(r.status().message().find("4321"), std::string::npos) << r.status().message();
    EXPECT_EQ(Rows(kShow), before);

    // A duplicate key written before a bad value is the error reported.
    make(5000, too_long, 4000);
    r = Exec(ExportText(FromUtf8(big)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kDuplicateKey) << r.status().message();
    EXPECT_NE(r.status().message().find("4000"), std::string::npos) << r.status().message();
    EXPECT_EQ(Rows(kShow), before);

    // A character code page 932 lacks passes the conversion's length check and is refused
    // only when the record is encoded: still named with its own row.
    make(5555, u"caf\u00e9", 0);
    r = Exec(ExportText(FromUtf8(big)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kNotRepresentable) << r.status().message();
    EXPECT_NE(r.status().message().find("5555"), std::string::npos) << r.status().message();
    EXPECT_NE(r.status().message().find("U+00E9"), std::string::npos) << r.status().message();
    EXPECT_EQ(Rows(kShow), before);

    // A data page in the middle of the file wiped out: the rows before it are no excuse.
    make(0, u"", 0);
    {
        std::fstream f(big, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::size_t>(std::filesystem::file_size(big));
        std::vector<char> page(4096);
        for (std::size_t at = size / 2 / 4096 * 4096; at < size; at += 4096) {
            f.seekg(static_cast<std::streamoff>(at));
            f.read(page.data(), 4096);
            if (page[0] != 1) continue;  // not a data page
            std::fill(page.begin(), page.end(), '\0');
            f.seekp(static_cast<std::streamoff>(at));
            f.write(page.data(), 4096);
            break;
        }
    }
    r = Exec(ExportText(FromUtf8(big)));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kCorrupt) << r.status().message();
    EXPECT_NE(r.status().message().find("big.mdb"), std::string::npos) << r.status().message();
    EXPECT_EQ(Rows(kShow), before);

    make(0, u"", 0);
    EXPECT_EQ(Ok(ExportText(FromUtf8(big))), 6000);
    const auto after = Rows(kShow);
    ASSERT_EQ(after.size(), 6001u);
    EXPECT_EQ(after[5999], (provider::Row{Value::Int(5999), Value::Text(u"穀類"),
                                          Value::Text(u"試験の行"), Value::Double(2999.5)}));
}

// A character beyond U+FFFF that code page 932 lacks is named whole, as the code page names it,
// by the copy and by the grid's changes: within the length the conversion estimates (refused when
// the record is encoded) and past it (refused by the conversion's own encoding).
TEST_F(SessionTest, ACharacterBeyondU_FFFFIsNamedWholeInEveryRefusal) {
    struct Case {
        std::u16string group, name;
        const char* named;
    };
    const Case cases[] = {
        {u"穀類", u"x😀", "「😀」(U+1F600)"},
        {u"𠮷一二三四五六七八九十", u"x", "「𠮷」(U+20BB7)"},
    };
    auto named = [](const Status& s, const Case& c) {
        EXPECT_EQ(s.code(), Code::kNotRepresentable) << s.message();
        EXPECT_NE(s.message().find(c.named), std::string::npos) << s.message();
        EXPECT_EQ(s.message().find("U+D8"), std::string::npos) << s.message();
    };
    const std::string jet = dir_.path() + "/wide.mdb";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        MakeJetFile(jet, u"食品カロリ表", FoodColumns(), {Food(1, c.group, c.name, 1)});
        auto r = Exec(ExportText(FromUtf8(jet)));
        ASSERT_FALSE(r.ok());
        named(r.status(), c);
    }
    Ok(u"INSERT INTO ParaTest VALUES (1, '穀類', '精白米', 1.5)");
    auto r = Exec(kShow);
    ASSERT_TRUE(r.ok());
    provider::Row row;
    provider::Bookmark bm = 0;
    ASSERT_TRUE(*r->rowset->Next(row, bm));
    provider::Row rest;
    provider::Bookmark ignored = 0;
    ASSERT_FALSE(*r->rowset->Next(rest, ignored));
    provider::IRowChange* change = r->rowset->RowChange();
    ASSERT_NE(change, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        auto in = change->InsertRow(Food(2, c.group, c.name, 1), nullptr);
        ASSERT_FALSE(in.ok());
        named(in.status(), c);
        provider::Row edited = row;
        edited[1] = Value::Text(c.group);
        edited[2] = Value::Text(c.name);
        auto up = change->UpdateRow(bm, row, edited);
        ASSERT_FALSE(up.ok());
        named(up.status(), c);
    }
}

TEST_F(SessionTest, RowChangesWriteThroughAndNeverOverwriteAnotherChange) {
    Ok(ExportText(FromUtf8(jet_)));
    auto r = Exec(kShow);
    ASSERT_TRUE(r.ok());
    provider::IRowset& rs = *r->rowset;
    provider::IRowChange* change = rs.RowChange();
    ASSERT_NE(change, nullptr);
    std::vector<provider::Row> rows;
    std::vector<provider::Bookmark> bms;
    provider::Row row;
    provider::Bookmark bm = 0;
    ASSERT_TRUE(*rs.Next(row, bm));
    // Not before every row has been read: the read holds the table.
    auto early = change->DeleteRow(bm, row);
    EXPECT_EQ(early.code(), Code::kInUse) << early.message();
    rows.push_back(row);
    bms.push_back(bm);
    ReadRest(rs, rows, bms);
    ASSERT_EQ(rows.size(), 3u);

    provider::Row edited = rows[0];
    edited[2] = Value::Text(u"はいが精米");
    auto up = change->UpdateRow(bms[0], rows[0], edited);
    ASSERT_TRUE(up.ok()) << up.status().message();

    // Another session changes row 2; an update based on the old values must fail.
    auto other = MakeJetSession(Env::Default(), {data_, false});
    auto o = Exec(u"SELECT * FROM ParaTest", other.get());
    ASSERT_TRUE(o.ok());
    provider::Row orow;
    provider::Bookmark obm = 0;
    std::vector<std::pair<provider::Row, provider::Bookmark>> orows;
    while (*o->rowset->Next(orow, obm)) orows.emplace_back(orow, obm);
    provider::Row theirs = orows[1].first;
    theirs[3] = Value::Double(99);
    ASSERT_TRUE(o->rowset->RowChange()->UpdateRow(orows[1].second, orows[1].first, theirs).ok());
    provider::Row mine = rows[1];
    mine[3] = Value::Double(1);
    auto conflict = change->UpdateRow(bms[1], rows[1], mine);
    ASSERT_FALSE(conflict.ok());
    EXPECT_EQ(conflict.status().code(), Code::kConflict) << conflict.status().message();

    provider::Row stored;
    auto ins = change->InsertRow(
        {Value::Int(9), Value::Text(u"藻類"), Value::Text(u"ひじき"), Value::Double(149)}, &stored);
    ASSERT_TRUE(ins.ok()) << ins.status().message();
    EXPECT_EQ(stored[2], Value::Text(u"ひじき"));
    ASSERT_TRUE(change->DeleteRow(bms[2], rows[2]).ok());
    EXPECT_EQ(change->RefusedColumn(), -1);
    // A value the column cannot hold, NULL or a duplicate in the key: refused with the provider's
    // message, naming the column that refused it and the row as the grid shows it (by its key,
    // never as the first row of a statement), and nothing is written.
    struct Refusal {
        const char* label;
        bool update;  // of the row read first, else an insert
        provider::Row values;
        Code code;
        int column;
        std::vector<std::string> words;  // each must appear in the message
    } refusals[] = {
        {"too long",
         false,
         {Value::Int(10), Value::Text(std::u16string(11, u'長')), Value::Null(), Value::Null()},
         Code::kTooLong,
         1,
         {"追加する行 (番号が 10)", "「食品群」", "22 バイト、上限 20 バイト"}},
        {"too long in an update",
         true,
         {Value::Int(1), Value::Text(u"穀類"), Value::Text(std::u16string(21, u'長')),
          Value::Double(342)},
         Code::kTooLong,
         2,
         {"番号が 1 の行", "「食品名」", "42 バイト、上限 40 バイト"}},
        {"NULL key",
         false,
         {Value::Null(), Value::Text(u"藻類"), Value::Null(), Value::Null()},
         Code::kInvalidArgument,
         0,
         {"追加する行", "「番号」", "主キー"}},
        {"duplicate key",
         false,
         {Value::Int(9), Value::Null(), Value::Null(), Value::Null()},
         Code::kDuplicateKey,
         0,
         {"「ParaTest」", "9"}},
        {"key set to NULL",
         true,
         {Value::Null(), Value::Text(u"穀類"), Value::Text(u"はいが精米"), Value::Double(342)},
         Code::kInvalidArgument,
         0,
         {"番号が 1 の行", "「番号」", "主キー"}},
    };
    provider::Row first = rows[0];
    first[2] = Value::Text(u"はいが精米");
    for (const Refusal& c : refusals) {
        const Status st = c.update ? change->UpdateRow(bms[0], first, c.values).status()
                                   : change->InsertRow(c.values, nullptr).status();
        EXPECT_EQ(st.code(), c.code) << c.label << ": " << st.message();
        EXPECT_EQ(change->RefusedColumn(), c.column) << c.label;
        for (const std::string& word : c.words) {
            EXPECT_NE(st.message().find(word), std::string::npos)
                << c.label << ": " << st.message() << " lacks " << word;
        }
        EXPECT_EQ(st.message().find("行目"), std::string::npos) << c.label << ": " << st.message();
        EXPECT_EQ(st.message().find("(行 "), std::string::npos) << c.label << ": " << st.message();
    }

    auto now = Rows(kShow);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0][2], Value::Text(u"はいが精米"));
    EXPECT_EQ(now[1][3], Value::Double(99));  // the other session's change is kept
    EXPECT_EQ(now[2][0], Value::Int(9));

    // Only SELECT * of a Paradox table in a writable data source can be changed.
    EXPECT_EQ(Exec(u"SELECT 番号 FROM ParaTest")->rowset->RowChange(), nullptr);
    EXPECT_EQ(Exec(u"SELECT * FROM 食品カロリ表" + In(jet_))->rowset->RowChange(), nullptr);
    auto reader = MakeJetSession(Env::Default(), {data_, true});
    EXPECT_EQ(Exec(kShow, reader.get())->rowset->RowChange(), nullptr);
}

TEST_F(SessionTest, TypesTravelExactlyThroughAParadoxTable) {
    const std::int64_t noon = DaysFromCivil({2024, 2, 29}) * kMsPerDay + 12 * 3'600'000 + 34'000;
    const std::int64_t midnight = DaysFromCivil({1900, 1, 1}) * kMsPerDay;
    const std::u16string memo(20'000, u'メ');
    const std::string src = dir_.path() + "/types.mdb";
    MakeJetFile(src, u"型",
                {{u"k", mkmdb::JetType::kLong, 0},
                 {u"m", mkmdb::JetType::kCurrency, 0},
                 {u"d", mkmdb::JetType::kDateTime, 0},
                 {u"ts", mkmdb::JetType::kDateTime, 0},
                 {u"b", mkmdb::JetType::kBoolean, 0},
                 {u"memo", mkmdb::JetType::kMemo, 0},
                 {u"s", mkmdb::JetType::kInteger, 0},
                 {u"f", mkmdb::JetType::kSingle, 0}},
                {{Value::Int(1), Value::Currency(-12345678), Value::Timestamp(midnight),
                  Value::Timestamp(noon), Value::Bool(true), Value::Text(memo), Value::Int(-32767),
                  Value::Double(0.1f)},
                 {Value::Int(2), Value::Null(), Value::Null(), Value::Null(), Value::Bool(false),
                  Value::Null(), Value::Null(), Value::Null()}});
    Ok(u"CREATE TABLE 型 (k LONG PRIMARY KEY, m CURRENCY, d DATE, ts DATETIME, b YESNO, memo MEMO, "
       u"s SHORT, f SINGLE, extra TEXT(10))");
    EXPECT_EQ(Ok(u"INSERT INTO 型 SELECT * FROM 型" + In(src)), 2);
    EXPECT_EQ(Ok(u"INSERT INTO 型 (k, extra, ts) VALUES (3, 'ｶﾅ', #2000-01-02 03:04:05#)"), 1);
    auto rows = Rows(u"SELECT * FROM 型");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0],
              (provider::Row{Value::Int(1), Value::Currency(-12345678),
                             Value::Date(DaysFromCivil({1900, 1, 1})), Value::Timestamp(noon),
                             Value::Bool(true), Value::Text(memo), Value::Int(-32767),
                             Value::Double(static_cast<double>(0.1f)), Value::Null()}));
    for (std::size_t k = 1; k < 8; ++k) {
        if (k != 4) {
            EXPECT_TRUE(rows[1][k].is_null()) << k;
        }
    }
    EXPECT_EQ(rows[2][8], Value::Text(u"ｶﾅ"));
    EXPECT_EQ(rows[2][3], Value::Timestamp(DaysFromCivil({2000, 1, 2}) * kMsPerDay + 11'045'000));

    // Without the memo the copy takes the other way (rows encoded on worker threads): the same
    // values arrive.
    Ok(u"CREATE TABLE 型2 (k LONG PRIMARY KEY, m CURRENCY, d DATE, ts DATETIME, b YESNO, "
       u"s SHORT, f SINGLE)");
    EXPECT_EQ(Ok(u"INSERT INTO 型2 SELECT k, m, d, ts, b, s, f FROM 型" + In(src)), 2);
    auto apart = Rows(u"SELECT * FROM 型2");
    ASSERT_EQ(apart.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
        provider::Row want = rows[r];
        want.erase(want.begin() + 8);  // extra
        want.erase(want.begin() + 5);  // memo
        EXPECT_EQ(apart[r], want) << r;
    }

    // Parameters fill "?" markers as values, never as SQL text.
    provider::CommandOptions o;
    o.parameters = {Value::Int(4), Value::Text(u"'); DROP TABLE 型; --")};
    auto r = session_->Execute(u"INSERT INTO 型 (k, extra) VALUES (?, ?)", o);
    ASSERT_FALSE(r.ok());  // 20 bytes do not fit TEXT(10)
    EXPECT_EQ(r.status().code(), Code::kTooLong);
    o.parameters = {Value::Int(4), Value::Text(u"a'b\"c")};
    ASSERT_TRUE(session_->Execute(u"INSERT INTO 型 (k, extra) VALUES (?, ?)", o).ok());
    EXPECT_EQ(Rows(u"SELECT extra FROM 型").back()[0], Value::Text(u"a'b\"c"));

    // Autonumbers are kept as copied; the table counts on from the highest.
    Ok(u"CREATE TABLE 連番 (n COUNTER, t TEXT(5))");
    EXPECT_EQ(Ok(u"INSERT INTO 連番 (n, t) VALUES (5, 'a'), (7, 'b')"), 2);
    EXPECT_EQ(Ok(u"INSERT INTO 連番 (t) VALUES ('c')"), 1);
    auto counted = Rows(u"SELECT n FROM 連番");
    ASSERT_EQ(counted.size(), 3u);
    EXPECT_EQ(counted[2][0], Value::Int(8));

    Ok(u"DROP TABLE 型");
    auto gone = Exec(u"SELECT * FROM 型");
    EXPECT_EQ(gone.status().code(), Code::kNotFound);
}

}  // namespace
}  // namespace jet::testing
