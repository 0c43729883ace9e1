// The writer's files read back by an independent reader: mdbtools' mdb-ver, mdb-tables,
// mdb-schema and mdb-export, each run as a separate process. Values are compared after the
// normalisation the oracle needs (its number formatting); where mdb-export is known to be wrong
// (NULL against '', dates before 1899-12-30 or after about year 4600, memos over its 200,000-byte
// buffer) the project's own reader is the judge instead (Reader_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Env.h"
#include "base/testing/Process.h"
#include "base/testing/TempDir.h"
#include "jet/mdb/testing/MdbExportOracle.h"
#include "tools/mkmdb/JetWriter.h"

namespace mkmdb {
namespace {

using base::Value;
using base::testing::RunProcess;
using base::testing::TempDir;

// Milliseconds on the day scale of DaysFromCivil: whole days first, then the time of day, so
// 9:30:00 adds 34,200,000. The LL suffix makes the last product 64 bits wide.
std::int64_t Ms(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return base::DaysFromCivil({y, mo, d}) * base::kMsPerDay + (h * 3600 + mi * 60 + s) * 1000LL;
}

// mdb-export with unambiguous date formats; for Jet 3 with the code page given.
std::vector<std::vector<std::string>> Export(const std::string& file, const std::string& table,
                                             int jet3_code_page = 0) {
    jet::mdb::testing::MdbExportOptions options;
    if (jet3_code_page) options.jet3_charset = "CP" + std::to_string(jet3_code_page);
    return jet::mdb::testing::MdbExport(file, table, options);
}

// A decimal as printed by the oracle, as a count of ten-thousandths.
std::int64_t Scaled(const std::string& s) {
    const bool neg = !s.empty() && s[0] == '-';
    std::string digits;
    // -1 means that no decimal point has been seen; from the point on, this counts the digits
    // behind it.
    int frac = -1;
    for (char c : s.substr(neg ? 1 : 0)) {
        if (c == '.') {
            frac = 0;
        } else {
            digits.push_back(c);
            if (frac >= 0) ++frac;
        }
    }
    // Pads to four decimals, so that the digits read as one integer are ten-thousandths. "-0.5"
    // gives the digits "05", one of them decimal, then "05000", and finally -5000. At most four
    // decimals are expected, as surplus ones are not cut off.
    for (int k = frac < 0 ? 0 : frac; k < 4; ++k) digits.push_back('0');
    // Parsed as unsigned because 9223372036854775808 is one too large for a signed 64-bit number.
    // The mask turns exactly that value into 0, which is why the negative branch recognises it by
    // its digits and not by v.
    const auto v = static_cast<std::int64_t>(std::stoull(digits) & 0x7FFFFFFFFFFFFFFFull);
    // The most negative amount does not fit the positive range; wrap as the type does.
    if (neg) return digits == "9223372036854775808" ? INT64_MIN : -v;
    return v;
}

class OracleTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (!jet::mdb::testing::HaveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
    }
    int version() const { return GetParam(); }
    int code_page() const { return version() == 3 ? 932 : 0; }
    std::unique_ptr<JetWriter> NewWriter(const std::string& path) {
        WriterOptions o;
        o.version = version();
        o.code_page = version() == 3 ? 932 : 1252;
        o.created_ms = Ms(2026, 12, 22, 9, 30, 0);
        auto w = JetWriter::Create(base::Env::Default(), path, o);
        EXPECT_TRUE(w.ok()) << w.status().message();
        return w.ok() ? std::move(w).value() : nullptr;
    }
    TempDir dir_;
};

// Every column type with the values at its edges, read back value by value.
TEST_P(OracleTest, EveryTypeRoundTrips) {
    const std::string file = dir_.File("types.mdb");
    auto w = NewWriter(file);
    // The comparison below picks columns by position: 5 is the Double, 6 the Single and 7 the
    // Currency. A column inserted before them means changing those numbers too.
    ASSERT_TRUE(w->AddTable(u"型の表", {{u"番号", JetType::kLong},
                                        {u"整数", JetType::kInteger},
                                        {u"バイト", JetType::kByte},
                                        {u"文字", JetType::kText, 50},
                                        {u"メモ", JetType::kMemo},
                                        {u"倍精度", JetType::kDouble},
                                        {u"単精度", JetType::kSingle},
                                        {u"通貨", JetType::kCurrency},
                                        {u"日時", JetType::kDateTime},
                                        {u"はい", JetType::kBoolean}})
                    .ok());
    struct Case {
        std::vector<Value> row;
        std::vector<std::string> shown;  // what mdb-export prints, before normalisation
    };
    // Currency values are counts of ten-thousandths, so -5000 is shown as -0.5. 16777217 is 2^24 +
    // 1, which a Single cannot hold, and it comes back as 16777216. The third row is NULL wherever
    // a NULL is tried, and these print as nothing; its key and its Boolean keep values. The last
    // row also gives a plain date to the DateTime column, read back as midnight, and an integer 1
    // to the Boolean column.
    const std::vector<Case> cases = {
        {{Value::Int(INT32_MIN), Value::Int(-32768), Value::Int(0), Value::Text(u"精白米"),
          Value::Text(u"短いメモ"), Value::Double(-1.5), Value::Double(0.25),
          Value::Currency(INT64_MIN), Value::Timestamp(Ms(1899, 12, 30)), Value::Bool(true)},
         {"-2147483648", "-32768", "0", "精白米", "短いメモ", "-1.5", "0.25",
          "-922337203685477.5808", "1899-12-30 00:00:00", "1"}},
        {{Value::Int(INT32_MAX), Value::Int(32767), Value::Int(255),
          Value::Text(u"a,\"b\"\r\nc ①～＼~\\"), Value::Text(u"x"), Value::Double(1e300),
          Value::Double(3.4e38), Value::Currency(INT64_MAX),
          Value::Timestamp(Ms(2026, 12, 22, 23, 59, 59)), Value::Bool(false)},
         {"2147483647", "32767", "255", "a,\"b\"\r\nc ①～＼~\\", "x", "1e+300", "3.4e+38",
          "922337203685477.5807", "2026-12-22 23:59:59", "0"}},
        {{Value::Int(7), Value::Null(), Value::Null(), Value::Null(), Value::Null(), Value::Null(),
          Value::Null(), Value::Null(), Value::Null(), Value::Bool(true)},
         {"7", "", "", "", "", "", "", "", "", "1"}},
        {{Value::Int(8), Value::Int(-1), Value::Int(1), Value::Text(u"ABCあいう"),
          Value::Text(u"mixed ascii and 日本語 text"), Value::Double(123456789.123456789),
          Value::Double(16777217), Value::Currency(-5000),
          Value::Date(base::DaysFromCivil({1900, 3, 1})), Value::Int(1)},
         {"8", "-1", "1", "ABCあいう", "mixed ascii and 日本語 text", "123456789.1234568",
          "16777216", "-0.5", "1900-03-01 00:00:00", "1"}},
    };
    for (const Case& c : cases) ASSERT_TRUE(w->AddRow(c.row).ok());
    ASSERT_TRUE(w->Commit().ok());

    const auto got = Export(file, "型の表", code_page());
    // One more than the rows written, because the export starts with a line of column names.
    ASSERT_EQ(got.size(), cases.size() + 1);
    EXPECT_EQ(got[0], (std::vector<std::string>{"番号", "整数", "バイト", "文字", "メモ", "倍精度",
                                                "単精度", "通貨", "日時", "はい"}));
    for (std::size_t r = 0; r < cases.size(); ++r) {
        const auto& want = cases[r].shown;
        const auto& row = got[r + 1];
        ASSERT_EQ(row.size(), want.size()) << "row " << r;
        for (std::size_t k = 0; k < want.size(); ++k) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(k));
            // Floating-point columns are compared as numbers, since the same value can be printed
            // in several ways. The tolerance is relative to the expected value and follows the
            // precision of the type: 1e-15 for Double, 1e-7 for Single. NULL is checked as text
            // first, because strtod would turn an empty string into 0.
            if (k == 5 || k == 6) {
                if (want[k].empty()) {
                    EXPECT_EQ(row[k], "");
                } else {
                    const double a = std::strtod(row[k].c_str(), nullptr);
                    const double b = std::strtod(want[k].c_str(), nullptr);
                    EXPECT_NEAR(a, b, std::fabs(b) * (k == 5 ? 1e-15 : 1e-7));
                }
            } else if (k == 7 && !want[k].empty()) {
                // Scaling both sides makes "-0.5" and "-0.5000" equal without going through
                // floating point, which could not hold all 19 digits of the extreme amounts.
                EXPECT_EQ(Scaled(row[k]), Scaled(want[k]));
            } else {
                EXPECT_EQ(row[k], want[k]);
            }
        }
    }
}

// The names of tables and their column types as the catalogue and definitions give them.
TEST_P(OracleTest, CatalogueAndDefinitions) {
    const std::string file = dir_.File("schema.mdb");
    auto w = NewWriter(file);
    ASSERT_TRUE(w->AddTable(u"食品カロリ表", {{u"番号", JetType::kLong},
                                              {u"食品群", JetType::kText, 20},
                                              {u"食品名", JetType::kText, 40},
                                              {u"キロカロリ", JetType::kDouble}})
                    .ok());
    ASSERT_TRUE(
        w->AddRow({Value::Int(1), Value::Text(u"穀類"), Value::Text(u"精白米"), Value::Double(342)})
            .ok());
    ASSERT_TRUE(w->AddTable(u"Empty", {{u"a", JetType::kByte},
                                       {u"b", JetType::kInteger},
                                       {u"c", JetType::kSingle},
                                       {u"d", JetType::kCurrency},
                                       {u"e", JetType::kDateTime},
                                       {u"f", JetType::kBoolean},
                                       {u"g", JetType::kMemo}})
                    .ok());
    ASSERT_TRUE(w->Commit().ok());

    std::vector<std::string> env;
    if (code_page()) env.push_back("MDB_JET3_CHARSET=CP932");
    auto ver = RunProcess({"mdb-ver", file});
    EXPECT_EQ(ver.out, version() == 3 ? "JET3\n" : "JET4\n");
    auto tables = RunProcess({"mdb-tables", "-1", file}, env);
    EXPECT_EQ(tables.out, "食品カロリ表\nEmpty\n");
    auto system = RunProcess({"mdb-tables", "-S", "-1", file}, env);
    EXPECT_EQ(system.out,
              "MSysObjects\nMSysACEs\nMSysQueries\nMSysRelationships\n食品カロリ表\nEmpty\n");

    auto schema = RunProcess({"mdb-schema", file}, env);
    ASSERT_EQ(schema.exit_code, 0) << schema.err;
    for (const char* line :
         {"CREATE TABLE [食品カロリ表]", "[番号]\t\t\tLong Integer", "[食品群]\t\t\tText (20)",
          "[食品名]\t\t\tText (40)", "[キロカロリ]\t\t\tDouble", "CREATE TABLE [Empty]",
          "[a]\t\t\tByte", "[b]\t\t\tInteger", "[c]\t\t\tSingle", "[d]\t\t\tCurrency",
          "[e]\t\t\tDateTime", "[f]\t\t\tBoolean NOT NULL", "[g]\t\t\tMemo/Hyperlink (255)"}) {
        EXPECT_NE(schema.out.find(line), std::string::npos) << line << "\n" << schema.out;
    }
    const auto empty = Export(file, "Empty", code_page());
    EXPECT_EQ(empty.size(), 1u);  // the header only
}

// Long values on every path: inline, one shared long-value page, chains of pages.
TEST_P(OracleTest, LongValuesOfEveryLength) {
    const std::string file = dir_.File("memo.mdb");
    auto w = NewWriter(file);
    ASSERT_TRUE(
        w->AddTable(u"memo",
                    {{u"n", JetType::kLong}, {u"m", JetType::kMemo}, {u"m2", JetType::kMemo}})
            .ok());
    // Lengths around the boundaries (two bytes a character): 64 bytes inline, one long-value row
    // of 2036 (Jet 3) or 4080 (Jet 4) bytes, then chains. 60,000 characters are 180,000 bytes of
    // UTF-8, close to the most mdb-export prints of one value.
    const std::vector<std::size_t> lengths = {1,    31,   32,   33,   1000,  2017, 2018,
                                              2100, 4040, 4041, 9000, 20000, 60000};
    // Kept for two reasons: the second memo of row i reuses the text of row i / 2, and the check
    // after the export needs them all. The last row thus pairs 60,000 characters with 2,018, so
    // one row has long values of different lengths.
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        std::u16string t;
        // Runs through 80 neighbouring hiragana, which all exist in code page 932, starting one
        // character later for each row. In UTF-8 they take three bytes each.
        for (std::size_t k = 0; t.size() < lengths[i]; ++k) {
            t.push_back(
                static_cast<char16_t>(u'ぁ' + (k + i) % 80));  // two bytes each in both versions
        }
        // Must come before AddRow: in row 0 the second memo is texts[0], the text just made.
        texts.push_back(t);
        ASSERT_TRUE(w->AddRow({Value::Int(static_cast<std::int64_t>(i)), Value::Text(t),
                               Value::Text(texts[i / 2])})
                        .ok());
    }
    ASSERT_TRUE(w->Commit().ok());
    const auto got = Export(file, "memo", code_page());
    ASSERT_EQ(got.size(), lengths.size() + 1);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        SCOPED_TRACE("length " + std::to_string(lengths[i]));
        ASSERT_EQ(got[i + 1].size(), 3u);
        // Compared without printing: the values are long.
        EXPECT_TRUE(got[i + 1][1] == base::ToUtf8(texts[i])) << got[i + 1][1].size() << " bytes";
        EXPECT_TRUE(got[i + 1][2] == base::ToUtf8(texts[i / 2]))
            << got[i + 1][2].size() << " bytes";
    }
}

// A table whose data pages and long-value pages span more pages than an inline usage map
// reaches, and rows long enough to need the single-byte offsets' jump table in Jet 3.
TEST_P(OracleTest, ManyPagesAndLongRows) {
    const std::string file = dir_.File("big.mdb");
    auto w = NewWriter(file);
    ASSERT_TRUE(w->AddTable(u"big", {{u"n", JetType::kLong},
                                     {u"a", JetType::kText, 255},
                                     {u"b", JetType::kText, 255},
                                     {u"c", JetType::kText, 255},
                                     {u"m", JetType::kMemo}})
                    .ok());
    // The three text columns alone hold 455 to 710 characters a row, more than one byte can count,
    // so even the shortest row passes that limit.
    const int rows = version() == 3 ? 3000 : 4000;  // over 1,100 pages
    // Letters from a to z in turn, starting at n: fill(0, 3) is "abc" and fill(1, 3) is "bcd". As
    // the text follows from its arguments, the check recomputes it instead of keeping thousands of
    // rows.
    auto fill = [](int n, int len) {
        std::u16string s;
        for (int k = 0; k < len; ++k) s.push_back(static_cast<char16_t>(u'a' + (n + k) % 26));
        return s;
    };
    for (int n = 0; n < rows; ++n) {
        // Column b takes every length from 0 to 255 in turn and so moves the columns behind it.
        // The memo's 100 characters are over the 64 bytes that stay inline, so each row also has a
        // long value outside it.
        ASSERT_TRUE(
            w->AddRow({Value::Int(n), Value::Text(fill(n, 255)), Value::Text(fill(n + 1, n % 256)),
                       Value::Text(fill(n + 2, 200)), Value::Text(fill(n + 3, 100))})
                .ok());
    }
    ASSERT_TRUE(w->Commit().ok());
    const auto got = Export(file, "big", code_page());
    ASSERT_EQ(got.size(), static_cast<std::size_t>(rows) + 1);
    for (int n = 0; n < rows; ++n) {
        const auto& r = got[n + 1];
        // ASSERT in this loop ends the test at the first wrong row, where EXPECT could print
        // thousands of failures.
        ASSERT_EQ(r.size(), 5u);
        ASSERT_EQ(r[0], std::to_string(n));
        ASSERT_EQ(r[1], base::ToUtf8(fill(n, 255))) << n;
        ASSERT_EQ(r[2], base::ToUtf8(fill(n + 1, n % 256))) << n;
        ASSERT_EQ(r[3], base::ToUtf8(fill(n + 2, 200))) << n;
        ASSERT_EQ(r[4], base::ToUtf8(fill(n + 3, 100))) << n;
    }
}

// The system tables are defined as in a new database the engine itself made.
TEST_P(OracleTest, SystemTablesMatchTheEnginesOwn) {
    const std::string reference = std::string(J2P_SHARED_DIR) + "/testdata/mdb/jackcess/" +
                                  (version() == 3 ? "testV1997.mdb" : "emptyJet4.mdb");
    if (!std::filesystem::exists(reference)) GTEST_SKIP() << "no shared test data at " << reference;
    const std::string file = dir_.File("sys.mdb");
    auto w = NewWriter(file);
    ASSERT_TRUE(w->AddTable(u"t", {{u"n", JetType::kLong}}).ok());
    ASSERT_TRUE(w->Commit().ok());
    for (const char* table : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"}) {
        auto ours = RunProcess({"mdb-schema", "-T", table, file});
        auto theirs = RunProcess({"mdb-schema", "-T", table, reference});
        ASSERT_EQ(ours.exit_code, 0) << ours.err;
        EXPECT_EQ(ours.out, theirs.out) << table;
    }
}

// The last argument names the instances, giving Versions/OracleTest.EveryTypeRoundTrips/Jet3
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Versions, OracleTest, ::testing::Values(3, 4),
                         [](const auto& info) { return "Jet" + std::to_string(info.param); });

}  // namespace
}  // namespace mkmdb
