// CSV input: the reader's record splitting, and the command's refusal of malformed files and of
// values that do not fit their column, each reported with file, line and field and leaving no
// output file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/testing/Files.h"
#include "base/testing/Process.h"
#include "base/testing/TempDir.h"
#include "tools/mkmdb/CsvReader.h"

namespace mkmdb {
namespace {

using base::testing::TempDir;

// Reads records until the reader reports the end, and on a failure returns the ones read so far
// with the reason in *error. On success *error is not written, so the caller passes a fresh
// Status, which counts as ok.
std::vector<std::vector<CsvField>> ReadAll(const std::string& path, base::Status* error) {
    std::vector<std::vector<CsvField>> out;
    auto r = CsvReader::Open(base::Env::Default(), path);
    if (!r.ok()) {
        *error = r.status();
        return out;
    }
    // One vector serves every call of Next; push_back copies it, so filling it again does not
    // change the rows already kept.
    std::vector<CsvField> fields;
    while (true) {
        auto more = (*r)->Next(fields);
        if (!more.ok()) {
            *error = more.status();
            return out;
        }
        // A result that is ok but holds false is the normal end of the input. Errors have to be
        // tested first, because only an ok result has a value to look at.
        if (!*more) return out;
        out.push_back(fields);
    }
}

TEST(CsvReaderTest, SplitsRecordsAsTheStandardSays) {
    TempDir dir;
    const std::string path = dir.File("a.csv");
    // BOM, CRLF and LF endings, quoted commas, doubled quotes, a line break inside quotes, empty
    // unquoted against empty quoted, and a last line without its line break.
    base::testing::WriteFile(path,
                             "\xEF\xBB\xBF"
                             "a:LONG,b:TEXT(9)\r\n"
                             "1,\"x,\"\"y\"\"\"\n"
                             "2,\"two\r\nlines\"\r\n"
                             ",\"\"\n"
                             "日本,語");
    base::Status error;
    const auto rows = ReadAll(path, &error);
    ASSERT_TRUE(error.ok()) << error.message();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][0].text, "a:LONG");
    EXPECT_EQ(rows[1][1].text, "x,\"y\"");
    EXPECT_TRUE(rows[1][1].quoted);
    EXPECT_EQ(rows[2][1].text, "two\r\nlines");
    EXPECT_EQ(rows[2][1].line, 3u);
    EXPECT_EQ(rows[3][0].text, "");
    EXPECT_FALSE(rows[3][0].quoted);
    EXPECT_TRUE(rows[3][1].quoted);
    EXPECT_EQ(rows[4][0].line, 6u);  // counted after the quoted line break
    EXPECT_EQ(rows[4][1].text, "語");
}

// The command against bad input: exit code 1, the position and the reason on standard error,
// and no output file.
TEST(MkmdbCommandTest, RefusesBadInputWithItsPosition) {
    struct Case {
        const char* what;
        std::string csv;
        std::string position;  // "L 行目 F 列目"
        std::string reason;    // a fragment of the message
    };
    const std::string head = "n:LONG,t:TEXT(3),d:DOUBLE\n";
    const std::vector<Case> cases = {
        {"header without type", "n,t:TEXT(3)\n", "1 行目 1 列目", "\"列名:型\""},
        {"unknown type", "n:LONGER\n", "1 行目 1 列目", "型が分かりません"},
        {"text size 0", "t:TEXT(0)\n", "1 行目 1 列目", "1 から 255"},
        {"text size 256", "t:TEXT(256)\n", "1 行目 1 列目", "1 から 255"},
        {"too few fields", head + "1,a\n", "2 行目 3 列目", "フィールドの数が 2"},
        {"too many fields", head + "1,a,2\n2,b,3,4\n", "3 行目 4 列目", "フィールドの数が 4"},
        {"quote inside unquoted", head + "1,a\"b,2\n", "2 行目 2 列目", "引用符"},
        {"text after closing quote", head + "1,\"a\"b,2\n", "2 行目 2 列目", "閉じ引用符"},
        {"unterminated quote", head + "1,\"abc,2\n3,x,4\n", "2 行目 2 列目", "閉じられない"},
        {"bare CR", head + "1,a,2\r3,b,4\n", "2 行目 3 列目", "CR"},
        {"invalid UTF-8", head + "1,\xE3\x81,2\n", "2 行目 2 列目", "UTF-8"},
        {"not an integer", head + "1.5,a,2\n", "2 行目 1 列目", "整数ではありません"},
        {"LONG overflow", head + "2147483648,a,2\n", "2 行目 1 列目", "範囲"},
        {"not a number", head + "1,a,abc\n", "2 行目 3 列目", "数値ではありません"},
        {"infinite double", head + "1,a,1e999\n", "2 行目 3 列目", "範囲"},
        {"text too long", head + "1,abcd,2\n", "2 行目 2 列目", "長すぎます (4 文字、上限 3 文字)"},
        {"Japanese text too long", head + "1,日本語だ,2\n", "2 行目 2 列目",
         "「t」の値が長すぎます (4 文字、上限 3 文字)"},
        {"empty text for a number", head + "1,a,\"\"\n", "2 行目 3 列目", "数値ではありません"},
        {"error after a multi-line field", head + "1,\"a\nb\",2\n2,c,x\n", "4 行目 3 列目",
         "数値ではありません"},
        {"byte negative", "b:BYTE\n-1\n", "2 行目 1 列目", "範囲"},
        {"integer too big", "i:INTEGER\n32768\n", "2 行目 1 列目", "範囲"},
        {"currency five places", "c:CURRENCY\n1.23456\n", "2 行目 1 列目", "4 桁"},
        {"currency overflow", "c:CURRENCY\n922337203685478\n", "2 行目 1 列目", "範囲"},
        {"date shape", "d:DATETIME\n2026/12/22\n", "2 行目 1 列目", "YYYY-MM-DD"},
        {"date that does not exist", "d:DATETIME\n2023-02-29\n", "2 行目 1 列目", "存在しない"},
        {"time that does not exist", "d:DATETIME\n2023-02-28 24:00:00\n", "2 行目 1 列目",
         "存在しない"},
        {"date before year 100", "d:DATETIME\n0099-12-31\n", "2 行目 1 列目", "範囲"},
        {"yes/no NULL", "y:YESNO\n\n", "2 行目 1 列目", "NULL"},
        {"yes/no word", "y:YESNO\nmaybe\n", "2 行目 1 列目", "YESNO"},
        {"duplicate column", "a:LONG,A:LONG\n", "", "重複"},
        // Names the reader would take for one: full-width letters differ only in case too.
        {"duplicate column, full width", "ｋｃａｌ:LONG,ＫＣＡＬ:LONG\n", "", "重複"},
        {"bad column name", "a.b:LONG\n", "", "使えない文字"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        base::testing::WriteFile(dir.File("in.csv"), c.csv);
        const std::string out = dir.File("out.mdb");
        auto r = base::testing::RunProcess({MKMDB_BINARY, out, "T=" + dir.File("in.csv")});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.err.find(dir.File("in.csv")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.position), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
        EXPECT_FALSE(std::filesystem::exists(out + ".mkmdb-part"));
    }
}

TEST(MkmdbCommandTest, KeepsAnExistingFileUnlessForced) {
    TempDir dir;
    const std::string out = dir.File("out.mdb");
    base::testing::WriteFile(dir.File("in.csv"), "n:LONG\n1\n");
    base::testing::WriteFile(out, "precious");
    auto refused = base::testing::RunProcess({MKMDB_BINARY, out, "T=" + dir.File("in.csv")});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(base::testing::ReadFile(out), "precious");

    // A failing forced run leaves the old file as it was, too.
    base::testing::WriteFile(dir.File("bad.csv"), "n:LONG\nx\n");
    auto failed =
        base::testing::RunProcess({MKMDB_BINARY, "--force", out, "T=" + dir.File("bad.csv")});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(base::testing::ReadFile(out), "precious");

    auto forced =
        base::testing::RunProcess({MKMDB_BINARY, "--force", out, "T=" + dir.File("in.csv")});
    EXPECT_EQ(forced.exit_code, 0) << forced.err;
    EXPECT_EQ(base::testing::ReadFile(out).substr(0, 19),
              std::string("\0\x01\0\0Standard Jet DB", 19));
}

TEST(MkmdbCommandTest, ArgumentErrorsAndHelp) {
    TempDir dir;
    base::testing::WriteFile(dir.File("in.csv"), "n:LONG\n1\n");
    const std::string in = "T=" + dir.File("in.csv");
    // A mistake in the command line exits with 2 and shows how the command is written; a file
    // that cannot be written exits with 1.
    struct Case {
        std::vector<std::string> args;
        std::string reason;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {{"--codepage", "932", dir.File("a.mdb"), in}, "--jet3", 2},
        {{"--jet3", "--codepage", "12x", dir.File("a.mdb"), in}, "コードページ", 2},
        {{"--jet3", "--codepage", "99999", dir.File("a.mdb"), in}, "コードページ", 2},
        {{"--jet3", "--codepage"}, "--codepage", 2},
        {{"--jet3", "--codepage", "12345", dir.File("a.mdb"), in}, "12345", 1},
        {{"--bogus", dir.File("a.mdb"), in}, "--bogus", 2},
        {{dir.File("a.mdb"), "T"}, "TABLE=FILE.csv", 2},
        {{dir.File("a.mdb")}, "TABLE=FILE.csv", 2},
        {{}, "OUTPUT.mdb", 2},
        {{dir.File("a.mdb"), "T=" + dir.File("missing.csv")}, "missing.csv", 1},
        {{dir.File("a.mdb"), in, "t=" + dir.File("in.csv")}, "既に使われています", 1},
        {{dir.File("a.mdb"), "Ｔ=" + dir.File("in.csv"), "ｔ=" + dir.File("in.csv")},
         "既に使われています",
         1},
        {{dir.File("a.mdb"), "MSysObjects=" + dir.File("in.csv")}, "既に使われています", 1},
        {{dir.path(), in}, "フォルダー", 1},
        {{dir.File("no/such/dir/a.mdb"), in},
         "フォルダー「" + dir.File("no/such/dir") + "」が見つかりません",
         1},
        {{"--force", "/dev/null", in}, "通常のファイルではない", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {MKMDB_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = base::testing::RunProcess(argv);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("使い方: mkmdb") != std::string::npos, c.exit_code == 2) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("a.mdb"))) << c.reason;
    }
    auto help = base::testing::RunProcess({MKMDB_BINARY, "--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* limit :
         {"索引", "リレーションシップ", "更新", "--force", "16 MiB", "TEXT(n)", "--version"}) {
        EXPECT_NE(help.out.find(limit), std::string::npos) << limit;
    }
    auto version = base::testing::RunProcess({MKMDB_BINARY, "--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "mkmdb " J2P_VERSION "\n");
}

}  // namespace
}  // namespace mkmdb
