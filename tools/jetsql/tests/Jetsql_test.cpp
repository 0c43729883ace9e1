// jetsql end to end: the built program run in a temporary folder on files made there, its CSV
// checked against mdb-export of the same Jet table (an independent reader), and its exit codes
// and error output.
#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/ValueText.h"
#include "base/testing/Csv.h"
#include "base/testing/Process.h"
#include "jet/mdb/testing/MdbExportOracle.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::DaysFromCivil;
using base::kMsPerDay;
using base::ToUtf8;
using base::Value;
using base::testing::ParseCsv;
using base::testing::ProcessResult;
using base::testing::RunProcess;

namespace {

// jetsql run in `dir` with the arguments, its output captured.
ProcessResult JetSql(const std::string& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {J2P_BINARY_DIR "/tools/jetsql/jetsql"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, {}, dir);
}

// Gives these tests a suite name of their own; the folders and the table maker they use come from
// the base fixture.
class JetSqlTest : public SessionTest {};

TEST_F(JetSqlTest, ReadsJetTablesAsTheIndependentReaderDoes) {
    if (!mdb::testing::HaveMdbTools()) GTEST_SKIP() << "mdb-export missing";
    const std::string file = dir_.path() + "/kinds.mdb";
    const std::int64_t ts =
        DaysFromCivil({2024, 2, 29}) * kMsPerDay + (13 * 3600 + 5 * 60 + 9) * 1000LL;
    MakeJetFile(
        file, u"種類",
        {{u"番号", mkmdb::JetType::kLong, 0},
         {u"名前", mkmdb::JetType::kText, 30},
         {u"金額", mkmdb::JetType::kCurrency, 0},
         {u"日時", mkmdb::JetType::kDateTime, 0},
         {u"可否", mkmdb::JetType::kBoolean, 0},
         {u"倍", mkmdb::JetType::kDouble, 0},
         {u"短", mkmdb::JetType::kInteger, 0},
         {u"メモ", mkmdb::JetType::kMemo, 0}},
        {{Value::Int(1), Value::Text(u"a \"q\", b"), Value::Currency(125000), Value::Timestamp(ts),
          Value::Bool(true), Value::Double(0.1), Value::Int(-5), Value::Text(u"line1\nline2")},
         {Value::Int(2), Value::Text(u"日本語・ｶﾅ"), Value::Currency(-1),
          Value::Timestamp(DaysFromCivil({1900, 1, 1}) * kMsPerDay), Value::Bool(false),
          Value::Double(1e300), Value::Int(32767), Value::Text(std::u16string(300, u'長'))},
         {Value::Int(3), Value::Null(), Value::Null(), Value::Null(), Value::Bool(false),
          Value::Null(), Value::Null(), Value::Null()}});
    ProcessResult mine = JetSql(dir_.path(), {"SELECT * FROM 種類 IN 'kinds.mdb'"});
    ASSERT_EQ(mine.exit_code, 0) << mine.err;
    const auto a = ParseCsv(mine.out);
    mdb::testing::MdbExportOptions dates_with_times;
    dates_with_times.date_format = "%Y-%m-%d %H:%M:%S";
    const auto b = mdb::testing::MdbExport(dir_.path() + "/kinds.mdb", "種類", dates_with_times);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t r = 0; r < a.size(); ++r) {
        ASSERT_EQ(a[r].size(), b[r].size()) << "row " << r;
        for (std::size_t c = 0; c < a[r].size(); ++c) {
            EXPECT_EQ(a[r][c].substr(0, 60), b[r][c].substr(0, 60))
                << "row " << r << " column " << c;
            EXPECT_EQ(a[r][c].size(), b[r][c].size()) << "row " << r << " column " << c;
        }
    }
    // Every text value and the header are quoted; numbers, dates and NULL are not.
    EXPECT_EQ(mine.out.substr(0, mine.out.find('\n') + 1),
              "\"番号\",\"名前\",\"金額\",\"日時\",\"可否\",\"倍\",\"短\",\"メモ\"\r\n");
    EXPECT_NE(
        mine.out.find(
            "\r\n1,\"a \"\"q\"\", b\",12.5000,2024-02-29 13:05:09,1,0.1,-5,\"line1\nline2\"\r\n"),
        std::string::npos)
        << mine.out.substr(0, 200);
    EXPECT_NE(mine.out.find("\r\n3,,,,0,,,\r\n"), std::string::npos);
    ProcessResult nulls =
        JetSql(dir_.path(), {"-0", "NULL", "SELECT 番号, 名前 FROM 種類 IN 'kinds.mdb'"});
    EXPECT_NE(nulls.out.find("\r\n3,NULL\r\n"), std::string::npos) << nulls.out;
}

// Whole numbers are written by a shorter path than other doubles: its bounds (five digits, minus
// zero, the exponent form from 100000 on) must give what the general formatting gives.
TEST_F(JetSqlTest, WritesDoublesAndSinglesInTheirShortestForm) {
    const std::vector<double> values = {0.0,     -0.0,     1.0,      -1.0,      342.0,
                                        99999.0, -99999.0, 100000.0, -100000.0, 123456.0,
                                        1e15,    0.5,      -2.5,     99999.5,   1e-7};
    std::vector<std::vector<Value>> rows;
    std::string expected = "\"倍\",\"単\"\r\n";
    for (double d : values) {
        rows.push_back({Value::Double(d), Value::Double(d)});
        base::AppendDouble(d, expected);
        expected += ',';
        base::AppendSingle(static_cast<float>(d), expected);  // as the column stores it
        expected += "\r\n";
    }
    MakeJetFile(dir_.path() + "/reals.mdb", u"実数",
                {{u"倍", mkmdb::JetType::kDouble, 0}, {u"単", mkmdb::JetType::kSingle, 0}}, rows);
    ProcessResult r = JetSql(dir_.path(), {"SELECT * FROM 実数 IN 'reals.mdb'"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

// Text goes out as UTF-8 by a path of its own: every kind of UTF-16 unit (of one, two and three
// bytes, a surrogate pair, a surrogate alone or before another) and the doubled quote must come
// out as the general conversion writes them.
TEST_F(JetSqlTest, WritesEveryKindOfCharacterAsUtf8) {
    const std::vector<std::u16string> texts = {
        u"a\"b\"\"",
        u"\u007F\u0080é©\u07FF",
        u"\u0800日本語ｶﾅ（）\uD7FF\uE000\uFFFF",
        u"\U00020BB7x\U0001F600",
        {u'a', 0xD800},
        {0xDC00, u'b', 0xDFFF},
        {0xD83D, 0xD83D, 0xDE00, u'"'},
    };
    std::vector<std::vector<Value>> rows;
    std::string expected = "\"文\"\r\n";
    for (const std::u16string& t : texts) {
        rows.push_back({Value::Text(t)});
        expected += '"';
        for (char c : ToUtf8(t)) {
            expected += c;
            if (c == '"') expected += c;
        }
        expected += "\"\r\n";
    }
    MakeJetFile(dir_.path() + "/chars.mdb", u"文字", {{u"文", mkmdb::JetType::kText, 20}}, rows);
    ProcessResult r = JetSql(dir_.path(), {"SELECT * FROM 文字 IN 'chars.mdb'"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
}

TEST_F(JetSqlTest, CopiesAndReportsThroughTheDefaultConnection) {
    const std::string path = "../ForExport.mdb";
    const std::string del = "DELETE FROM ParaTest \r\n";
    const std::string copy =
        "INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\nSELECT 番号, 食品群, 食品名, "
        "キロカロリ \r\n"
        "FROM 食品カロリ表 IN \"" +
        path + "\"\r\n";
    ProcessResult r = JetSql(data_, {del, copy, copy});  // the second copy hits the key
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, 4), "0\n3\n") << r.err;
    EXPECT_NE(r.err.find("番号"), std::string::npos) << r.err;

    r = JetSql(data_, {del, copy, "SELECT * FROM ParaTest "});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "3\n3\n");
    EXPECT_EQ(r.out,
              "\"番号\",\"食品群\",\"食品名\",\"キロカロリ\"\r\n"
              "1,\"穀類\",\"精白米\",342\r\n"
              "2,\"いも及びでん粉類\",\"じゃがいも（蒸し）\",84\r\n"
              "3,\"し好飲料類\",\"\"\"緑茶\"\" 'せん茶'\",2.5\r\n");

    // Errors: the provider's description on standard error, exit code 1, nothing on standard
    // output.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"SELECT * FROM 無い表"}, "無い表"},
        {{"SELEC * FROM ParaTest"}, "構文エラー"},
        {{"-c", "Data Source=無いフォルダー;Extended Properties=\"Paradox 5.x;\"",
          "SELECT * FROM ParaTest"},
         "無いフォルダー"},
        {{"-c", "Provider=Other.Provider;Data Source=.;Extended Properties=\"Paradox 5.x;\"",
          "SELECT * FROM ParaTest"},
         "Other.Provider"},
    };
    for (const Case& c : cases) {
        ProcessResult e = JetSql(data_, c.args);
        EXPECT_EQ(e.exit_code, 1) << c.message;
        EXPECT_EQ(e.out, "") << c.message;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << e.err;
    }
    EXPECT_EQ(JetSql(data_, {}).exit_code, 2);  // usage
}

TEST_F(JetSqlTest, CommandLineMistakesShowTheUsageAndExitWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string named;  // what the message must name
    } cases[] = {
        {{"--bogus", "SELECT * FROM ParaTest"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"-t", "1.5", "SELECT * FROM ParaTest"}, "1.5"},
        {{"-t", "-1", "SELECT * FROM ParaTest"}, "-1"},
        {{"SELECT * FROM ParaTest", "-c"}, "-c"},
        {{"-0", "NULL"}, "SQL 文"},
    };
    for (const Case& c : cases) {
        ProcessResult r = JetSql(data_, c.args);
        EXPECT_EQ(r.exit_code, 2) << c.named;
        EXPECT_EQ(r.out, "") << c.named;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("使い方: jetsql"), std::string::npos) << r.err;
    }
    ProcessResult help = JetSql(data_, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("使い方: jetsql"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("-t"), std::string::npos) << help.out;
    ProcessResult version = JetSql(data_, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, "jetsql " J2P_VERSION "\n");
    // After the first statement a leading "-" is part of a statement, not an option.
    ProcessResult negative = JetSql(data_, {"SELECT 番号 FROM ParaTest", "-1"});
    EXPECT_EQ(negative.exit_code, 1) << negative.err;
}

}  // namespace
}  // namespace jet::testing
