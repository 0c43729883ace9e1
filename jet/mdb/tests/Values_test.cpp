// The value table: every column type that the sample writer (tools/mkmdb) produces, with its
// edge values, written to Jet 4 and Jet 3 files in a temporary folder and read back. Checks exact
// values (NULL apart from '', Currency extremes, dates before 1899-12-30, compressed and plain
// text, memos inline, on one page and over a chain longer than 16 KiB, Jet 3 code page 932), the
// column descriptions, and then the same files against mdb-export.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/Coding.h"
#include "base/DateTime.h"
#include "base/TextCodec.h"
#include "base/testing/Files.h"
#include "base/testing/TempDir.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/mdb/testing/MdbExportOracle.h"
#include "jet/mdb/tests/JetFileFromCsv.h"

namespace jet::mdb {
using base::Code;
using base::DaysFromCivil;
using base::Env;
using base::FromUtf8;
using base::kMsPerDay;
using base::LoadLe16;
using base::LoadLe32;
using base::ToUtf8;
using base::Value;
using base::ValueType;

namespace {

using base::testing::ReadFile;
using base::testing::TempDir;

// Writes `csv` and runs the writer on it; the path of the new file, or "" on failure.
std::string MakeFile(const TempDir& dir, const std::string& name,
                     const std::vector<std::string>& options, const std::string& csv) {
    const std::string out = dir.File(name + ".mdb");
    return testing::MakeJetFileFromCsv(out, csv, options) ? out : std::string();
}

// The expected timestamp in milliseconds. The time of day is added forwards on any day, also
// before 1899-12-30, where Jet's own day number is negative but its fraction still counts
// forwards: 1899-12-29 06:00 is that day's start plus 21,600,000 ms, though the file holds it as
// -1.25.
std::int64_t Ts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return DaysFromCivil({y, mo, d}) * kMsPerDay + ((h * 60 + mi) * 60 + s) * 1000;
}
Value T(std::u16string s) { return Value::Text(std::move(s)); }
Value D(double d) { return Value::Double(d); }

// Two overloads: this one builds UTF-8 for the CSV, the next builds UTF-16 for expected values. n
// counts repeats, not characters.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}
std::u16string Repeat(const std::u16string& s, int n) {
    std::u16string out;
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// Google Test's ASSERT macros cannot be used in a function that returns a value, so a failure is
// recorded here and the rows read so far are returned. The caller's row count check then fails as
// well.
std::vector<std::vector<Value>> ReadAll(Database& db, const std::u16string& table,
                                        const std::vector<int>& columns) {
    std::vector<std::vector<Value>> rows;
    auto cursor = db.Scan(table, columns);
    EXPECT_TRUE(cursor.ok()) << cursor.status().message();
    if (!cursor.ok()) return rows;
    std::vector<Value> row;
    for (;;) {
        auto more = (*cursor)->Next(row);
        EXPECT_TRUE(more.ok()) << more.status().message();
        if (!more.ok() || !*more) break;
        rows.push_back(row);
    }
    return rows;
}

// Text is shown as its first 40 UTF-8 bytes and its full length in UTF-16 units, so two long memos
// that differ only in length can still be told apart. Types without a case of their own print as
// the type number and the stored integer, which for Currency is the amount times 10,000.
std::string Describe(const Value& v) {
    switch (v.type) {
        case ValueType::kNull:
            return "NULL";
        case ValueType::kText:
            return "'" + ToUtf8(v.text).substr(0, 40) + "' (" + std::to_string(v.text.size()) + ")";
        case ValueType::kDouble:
            return std::to_string(v.d);
        default:
            return std::to_string(static_cast<int>(v.type)) + ":" + std::to_string(v.i);
    }
}

void ExpectRows(const std::vector<std::vector<Value>>& got,
                const std::vector<std::vector<Value>>& want) {
    // The sizes are asserted before anything is indexed: a missing row stops the comparison here
    // instead of reading past the end.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t r = 0; r < want.size(); ++r) {
        ASSERT_EQ(got[r].size(), want[r].size());
        for (std::size_t c = 0; c < want[r].size(); ++c) {
            EXPECT_TRUE(got[r][c] == want[r][c])
                << "row " << r << " column " << c << ": got " << Describe(got[r][c]) << ", want "
                << Describe(want[r][c]);
        }
    }
}

int LongValuePages(const std::string& path, std::size_t page_size) {
    const std::string b = ReadFile(path);
    int n = 0;
    for (std::size_t p = 0; p + page_size <= b.size(); p += page_size) {
        if (b[p] == 1 && b.compare(p + 4, 4, "LVAL") == 0) ++n;
    }
    return n;
}

TEST(MdbValues, Jet4EveryTypeAndEdgeValue) {
    TempDir dir;
    const std::u16string jp = u"日本語テキスト";
    const std::string long_memo = Repeat("日本語の長いメモ①\\~ｱ", 1200);  // 12,000 chars, 24 KB
    const std::string page_memo = Repeat("a", 1500);                      // one long-value row
    const std::string csv =
        "id:LONG,b:BYTE,i:INTEGER,l:LONG,c:CURRENCY,s:SINGLE,d:DOUBLE,t:DATETIME,x:TEXT(255),"
        "m:MEMO,y:YESNO\n"
        "1,0,-32768,-2147483648,-922337203685477.5808,-3.4028234e38,-1.7976931348623157e308,"
        "0100-01-01,\"abc\",\"short memo\",1\n"
        "2,255,32767,2147483647,922337203685477.5807,3.4028234e38,1.7976931348623157e308,"
        "9999-12-31 23:59:59,\"日本語テキスト\",\"" +
        page_memo +
        "\",0\n"
        "3,,,,,,,,,,0\n"
        "4,1,-1,-1,-0.0001,0.1,0.1,1899-12-30,\"\",\"\",1\n"
        "5,2,2,2,0,0,0,1899-12-29 06:00:00,\"abc日本def\",\"" +
        long_memo +
        "\",0\n"
        "6,3,3,3,1,1.1754944e-38,-2.2250738585072014e-308,1800-06-15 12:34:56,"
        "\"\u3000全角スペース\",\"x\",1\n"
        "7,4,4,4,2,2,2,1899-12-30 12:00:00,\"Āb\\~①ｱｲｳ\",\"日本\\~①ｱ\",0\n";
    const std::string path = MakeFile(dir, "values4", {}, csv);
    ASSERT_FALSE(path.empty()) << "the sample writer failed";
    EXPECT_GE(LongValuePages(path, 4096), 6) << "the long memo should span a chain of pages";

    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    EXPECT_EQ((*db)->jet_version(), 4);
    auto cols = (*db)->Columns(u"t");  // names match whatever their case
    ASSERT_TRUE(cols.ok()) << cols.status().message();
    ASSERT_EQ(cols->size(), 11u);
    const ColumnType types[] = {ColumnType::kLong,   ColumnType::kByte,     ColumnType::kInteger,
                                ColumnType::kLong,   ColumnType::kCurrency, ColumnType::kSingle,
                                ColumnType::kDouble, ColumnType::kDateTime, ColumnType::kText,
                                ColumnType::kMemo,   ColumnType::kBoolean};
    const char16_t* names[] = {u"id", u"b", u"i", u"l", u"c", u"s", u"d", u"t", u"x", u"m", u"y"};
    for (std::size_t k = 0; k < 11; ++k) {
        EXPECT_EQ((*cols)[k].name, names[k]);
        EXPECT_EQ((*cols)[k].type, types[k]) << k;
    }
    EXPECT_EQ((*cols)[8].size, 510) << "Jet 4 text: two bytes a character";

    const Value N = Value::Null();
    const auto I = Value::Int;
    const auto C = Value::Currency;
    const auto B = Value::Bool;
    const auto S = [](float f) { return Value::Double(static_cast<double>(f)); };
    const auto TS = Value::Timestamp;
    const std::int64_t i64min = std::numeric_limits<std::int64_t>::min();
    const std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::vector<Value>> want = {
        {I(1), I(0), I(-32768), I(-2147483648LL), C(i64min), S(-3.4028234e38f),
         D(-1.7976931348623157e308), TS(Ts(100, 1, 1)), T(u"abc"), T(u"short memo"), B(true)},
        {I(2), I(255), I(32767), I(2147483647), C(i64max), S(3.4028234e38f),
         D(1.7976931348623157e308), TS(Ts(9999, 12, 31, 23, 59, 59)), T(jp), T(Repeat(u"a", 1500)),
         B(false)},
        {I(3), N, N, N, N, N, N, N, N, N, B(false)},
        {I(4), I(1), I(-1), I(-1), C(-1), S(0.1f), D(0.1), TS(Ts(1899, 12, 30)), T(u""), T(u""),
         B(true)},
        {I(5), I(2), I(2), I(2), C(0), S(0), D(0), TS(Ts(1899, 12, 29, 6)), T(u"abc日本def"),
         T(FromUtf8(long_memo)), B(false)},
        {I(6), I(3), I(3), I(3), C(10000), S(1.1754944e-38f), D(-2.2250738585072014e-308),
         TS(Ts(1800, 6, 15, 12, 34, 56)), T(u"\u3000全角スペース"), T(u"x"), B(true)},
        {I(7), I(4), I(4), I(4), C(20000), S(2), D(2), TS(Ts(1899, 12, 30, 12)), T(u"Āb\\~①ｱｲｳ"),
         T(u"日本\\~①ｱ"), B(false)},
    };
    std::vector<int> all;
    for (int k = 0; k < 11; ++k) all.push_back(k);
    ExpectRows(ReadAll(**db, u"T", all), want);

    // A subset in another order: only those columns, in the order asked for.
    std::vector<std::vector<Value>> picked;
    for (const auto& row : want) picked.push_back({row[9], row[0]});
    ExpectRows(ReadAll(**db, u"T", {9, 0}), picked);

    if (testing::HaveMdbTools()) testing::ExpectSameAsMdbExport(path, "CP1252");
}

TEST(MdbValues, Jet3CodePage932KeepsWindowsCharacters) {
    TempDir dir;
    // "\" and "~" are single bytes 0x5C and 0x7E in Windows code page 932 (not yen and overline),
    // "①" is one of its NEC extensions, "ｱｲｳ" half-width katakana (one byte each).
    const std::string text = "\\~①ｱｲｳ日本語";
    const std::string long_memo = Repeat("日本語①\\~ｱ", 1600);  // 17,600 bytes in code page 932
    const std::string csv =
        "id:LONG,x:TEXT(100),m:MEMO\n"
        "1,\"" +
        text + "\",\"" + text +
        "\"\n"
        "2,\"\",\"\"\n"
        "3,,\n"
        "4,\"ｱ\",\"" +
        long_memo + "\"\n";
    const std::string path = MakeFile(dir, "values3", {"--jet3", "--codepage", "932"}, csv);
    ASSERT_FALSE(path.empty()) << "the sample writer failed";
    EXPECT_GE(LongValuePages(path, 2048), 8) << "the long memo should span a chain of pages";

    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    EXPECT_EQ((*db)->jet_version(), 3);
    auto cols = (*db)->Columns(u"T");
    ASSERT_TRUE(cols.ok()) << cols.status().message();
    ASSERT_EQ(cols->size(), 3u);
    EXPECT_EQ((*cols)[1].size, 100) << "Jet 3 text: one byte a character";

    const std::vector<std::vector<Value>> want = {
        {Value::Int(1), T(FromUtf8(text)), T(FromUtf8(text))},
        {Value::Int(2), T(u""), T(u"")},
        {Value::Int(3), Value::Null(), Value::Null()},
        {Value::Int(4), T(u"ｱ"), T(FromUtf8(long_memo))},
    };
    ExpectRows(ReadAll(**db, u"T", {0, 1, 2}), want);

    if (testing::HaveMdbTools()) testing::ExpectSameAsMdbExport(path, "CP932");
}

TEST(MdbValues, Jet3LongRowsFindTheirColumnsThroughTheJumpTable) {
    // Rows longer than 256 bytes address their variable columns through a jump table; rows whose
    // length sweeps over the first boundaries also meet the case where the last jump is unused.
    TempDir dir;
    std::string csv = "id:LONG,a:TEXT(255),b:TEXT(255),c:TEXT(255)\n";
    std::vector<std::vector<Value>> want;
    for (int n = 30; n <= 70; ++n) {
        csv += std::to_string(n) + ",\"" + std::string(200, 'a') + "\",\"" + std::string(n, 'b') +
               "\",\"c\"\n";
        want.push_back(
            {Value::Int(n), T(std::u16string(200, u'a')), T(std::u16string(n, u'b')), T(u"c")});
    }
    csv += "1,\"" + std::string(200, 'a') + "\",\"" + std::string(255, 'b') + "\",\"" +
           std::string(250, 'c') + "\"\n";
    want.push_back({Value::Int(1), T(std::u16string(200, u'a')), T(std::u16string(255, u'b')),
                    T(std::u16string(250, u'c'))});
    csv += "2,,\"" + std::string(255, 'b') + "\",\"\"\n";
    want.push_back({Value::Int(2), Value::Null(), T(std::u16string(255, u'b')), T(u"")});
    const std::string path = MakeFile(dir, "long3", {"--jet3"}, csv);
    ASSERT_FALSE(path.empty()) << "the sample writer failed";
    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    ExpectRows(ReadAll(**db, u"T", {0, 1, 2, 3}), want);
    if (testing::HaveMdbTools()) testing::ExpectSameAsMdbExport(path, "CP1252");
}

TEST(MdbValues, LargeTableIsFoundThroughUsageMapPages) {
    // 100,000 rows of about 45 bytes fill more pages than a map held in one row can mark, so the
    // table's pages are listed on separate map pages. Every row must come, once, in order.
    TempDir dir;
    std::string csv = "id:LONG,x:TEXT(40)\n";
    const int rows = 100000;
    for (int k = 1; k <= rows; ++k) {
        csv +=
            std::to_string(k) + ",\"" + std::string(30, static_cast<char>('a' + k % 26)) + "\"\n";
    }
    const std::string path = MakeFile(dir, "large", {}, csv);
    ASSERT_FALSE(path.empty()) << "the sample writer failed";
    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    auto cursor = (*db)->Scan(u"T", {0, 1});
    ASSERT_TRUE(cursor.ok()) << cursor.status().message();
    std::vector<Value> row;
    int next = 1;
    for (;;) {
        auto more = (*cursor)->Next(row);
        ASSERT_TRUE(more.ok()) << more.status().message();
        if (!*more) break;
        ASSERT_TRUE(row[0] == Value::Int(next)) << "after row " << next - 1;
        ASSERT_EQ(row[1].text, std::u16string(30, static_cast<char16_t>(u'a' + next % 26)));
        ++next;
    }
    EXPECT_EQ(next - 1, rows);

    // The table's map is of the kind that lists map pages (type 1).
    const std::string b = ReadFile(path);
    std::size_t tdef = 0;
    for (std::size_t p = 3; p < 16; ++p) {
        if (b[p * 4096] == 2) tdef = p * 4096;
    }
    const std::uint32_t map = LoadLe32(b.data() + tdef + 55);
    const std::size_t map_page = (map >> 8) * 4096;
    const std::size_t slot = map_page + 14 + 2 * (map & 0xFF);
    const std::size_t start = LoadLe16(b.data() + slot) & 0x1FFF;
    EXPECT_EQ(b[map_page + start], 1) << "expected a map of map pages";
}

TEST(MdbValues, LookupErrorsNameWhatIsMissing) {
    TempDir dir;
    const std::string path = MakeFile(dir, "small", {}, "a:LONG\n1\n");
    ASSERT_FALSE(path.empty());
    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    auto names = (*db)->TableNames();
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(*names, std::vector<std::u16string>{u"T"});

    auto missing = (*db)->Columns(u"食品カロリ表");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.status().code(), Code::kNotFound);
    EXPECT_NE(missing.status().message().find("食品カロリ表"), std::string::npos);

    for (int bad : {-1, 1}) {
        auto scan = (*db)->Scan(u"T", {bad});
        ASSERT_FALSE(scan.ok());
        EXPECT_EQ(scan.status().code(), Code::kInvalidArgument);
    }

    // A cursor outlives its database.
    auto cursor = (*db)->Scan(u"T", {0});
    ASSERT_TRUE(cursor.ok());
    db->reset();
    std::vector<Value> row;
    auto more = (*cursor)->Next(row);
    ASSERT_TRUE(more.ok() && *more) << more.status().message();
    EXPECT_TRUE(row[0] == Value::Int(1));
}

}  // namespace
}  // namespace jet::mdb
