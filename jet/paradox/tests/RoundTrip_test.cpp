// Round trips through the engine: every field type with its edge values, the text rules
// (code page 932, lengths in code-page bytes, characters it cannot hold), and values whose
// encoding would collide with blank.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <limits>

#include "base/DateTime.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::DaysFromCivil;
using base::Decimal;
using base::Env;
using base::FromUtf8;
using base::kMsPerDay;
using base::Status;
using base::Value;
using base::ValueType;

namespace {

using testing::Field;
using testing::TestDir;

TableSchema AllTypes() {
    TableSchema s;
    s.fields = {
        Field("A", FieldType::kAlpha, 10),         Field("D", FieldType::kDate, 4),
        Field("S", FieldType::kShort, 2),          Field("I", FieldType::kLong, 4),
        Field("C", FieldType::kCurrency, 8),       Field("N", FieldType::kNumber, 8),
        Field("L", FieldType::kLogical, 1),        Field("M", FieldType::kMemo, 15),
        Field("B", FieldType::kBlob, 10),          Field("F", FieldType::kFormattedMemo, 11),
        Field("O", FieldType::kOle, 12),           Field("G", FieldType::kGraphic, 10),
        Field("T", FieldType::kTime, 4),           Field("TS", FieldType::kTimestamp, 8),
        Field("AI", FieldType::kAutoIncrement, 4), Field("BCD", FieldType::kBcd, 2),
        Field("Y", FieldType::kBytes, 4)};
    s.code_page = 932;
    return s;
}

Value Dec(bool neg, unsigned __int128 m, int scale) {
    Decimal d;
    d.negative = neg;
    d.mantissa = m;
    d.scale = static_cast<std::uint8_t>(scale);
    return Value::Dec(d);
}

unsigned __int128 Nines(int n) {
    unsigned __int128 v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + 9;
    return v;
}

TEST(RoundTrip, EveryTypeWithEdgeValues) {
    TestDir dir;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"all", AllTypes()).ok());
    const std::string long_memo(5000, 'm');
    const std::string long_blob(70000, '\x7f');
    const std::int64_t max_day = DaysFromCivil({9999, 12, 31});
    std::vector<Record> rows = {
        // All blank (the autoincrement field is filled in).
        Record(17, Value::Null()),
        // Minimum values (the most negative of each integer type collides with blank).
        {Value::Text(u"a"), Value::Date(0), Value::Int(-32767), Value::Int(-2147483647),
         Value::Double(-DBL_MAX), Value::Double(-DBL_MIN), Value::Bool(false), Value::Text(u"x"),
         Value::Bytes("\x01"), Value::Text(u"f"), Value::Bytes(std::string(2, '\0') + "o"),
         Value::Bytes("g"), Value::Time(0), Value::Timestamp(0), Value::Int(1),
         Dec(true, Nines(32), 2), Value::Bytes("\x01")},
        // Maximum values; memo and binary values longer than their leaders go to the .MB.
        {Value::Text(u"0123456789"), Value::Date(max_day), Value::Int(32767),
         Value::Int(2147483647), Value::Double(DBL_MAX), Value::Double(-0.0), Value::Bool(true),
         Value::Text(FromUtf8(long_memo)), Value::Bytes(long_blob),
         Value::Text(FromUtf8("書式付きメモ、リーダーより長い文")),
         Value::Bytes(std::string(3000, '\0')), Value::Bytes(std::string(9, 'g')),
         Value::Time(kMsPerDay - 1), Value::Timestamp((max_day + 1) * kMsPerDay - 1),
         Value::Int(2147483000), Dec(false, Nines(32), 2), Value::Bytes("\xff\xff\xff\xff")},
        // Zero, which is not blank, and a value the BCD field holds exactly.
        {Value::Text(u" "), Value::Date(693595), Value::Int(0), Value::Int(0), Value::Double(0.0),
         Value::Double(0.0), Value::Bool(false), Value::Text(u"memo in leader"),
         Value::Bytes(std::string("\0\1", 2)), Value::Text(u"f"), Value::Bytes("o"),
         Value::Bytes("g"), Value::Time(43200000), Value::Timestamp(63'000'000'000'123),
         Value::Null(), Dec(false, 0, 2), Value::Bytes(std::string("\0\0\0\1", 4))},
    };
    {
        auto t = Table::Open(Env::Default(), dir.path(), u"ALL", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        Status s = testing::AppendRows(**t, rows);
        ASSERT_TRUE(s.ok()) << s.message();
    }
    auto read = testing::ReadTable(dir.path(), "all");
    ASSERT_TRUE(read.ok()) << read.status().message();
    ASSERT_EQ(read->rows.size(), rows.size());
    // What is expected back: autoincrement filled, BCD at the field's scale, Bytes padded.
    rows[0][14] = Value::Int(1);
    rows[3][14] = Value::Int(2147483001);
    rows[3][15] = Dec(false, 0, 2);
    rows[1][16] = Value::Bytes(std::string("\x01\0\0\0", 4));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            EXPECT_TRUE(read->rows[r][c] == rows[r][c]) << "row " << r << " column " << c;
        }
    }
}

// Values of another type than the field's own, which the encoder's direct shapes leave to the
// general conversions: each is stored exactly (and read back as the field's type).
TEST(RoundTrip, ValuesOfOtherTypesConvertExactly) {
    TestDir dir;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"all", AllTypes()).ok());
    struct Case {
        const char* what;
        int column;
        Value value;
        Value read_back;
    };
    const std::vector<Case> cases = {
        {"whole double into a short", 2, Value::Double(-32767.0), Value::Int(-32767)},
        {"whole double into a long", 3, Value::Double(2147483647.0), Value::Int(2147483647)},
        {"bool into a long", 3, Value::Bool(true), Value::Int(1)},
        {"integer into a number", 5, Value::Int(-9007199254740992LL),
         Value::Double(-9007199254740992.0)},
        {"integer into a currency", 4, Value::Int(12), Value::Double(12.0)},
        {"empty text into an alpha", 0, Value::Text(u""), Value::Null()},
        {"alpha of exactly its size", 0, Value::Text(u"あいうえお"), Value::Text(u"あいうえお")},
    };
    std::vector<Record> rows;
    for (const Case& c : cases) {
        Record row(17, Value::Null());
        row[c.column] = c.value;
        rows.push_back(std::move(row));
    }
    {
        auto t = Table::Open(Env::Default(), dir.path(), u"all", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        Status s = testing::AppendRows(**t, rows);
        ASSERT_TRUE(s.ok()) << s.message();
    }
    auto read = testing::ReadTable(dir.path(), "all");
    ASSERT_TRUE(read.ok()) << read.status().message();
    ASSERT_EQ(read->rows.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].what);
        const Record& got = read->rows[k];
        EXPECT_TRUE(got[cases[k].column] == cases[k].read_back);
        for (int c = 0; c < 17; ++c) {
            if (c != cases[k].column && c != 14) {
                EXPECT_TRUE(got[c].is_null()) << "column " << c;
            }
        }
    }
}

TEST(RoundTrip, JapaneseTextInCodePage932) {
    TestDir dir;
    TableSchema s;
    s.fields = {Field("名前", FieldType::kAlpha, 255), Field("半角", FieldType::kAlpha, 3),
                Field("メモ", FieldType::kMemo, 11)};
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"日本語", s).ok());
    std::u16string full;
    for (int i = 0; i < 127; ++i) full += u"漢";
    full += u"a";  // 127 x 2 + 1 = 255 bytes: exactly the field
    const std::u16string backslash = FromUtf8("\\~①髙﨑");
    std::vector<Record> rows = {
        {Value::Text(full), Value::Text(FromUtf8("ｱｲｳ")), Value::Text(backslash)},
        {Value::Text(u""), Value::Null(), Value::Text(u"")}};
    auto t = Table::Open(Env::Default(), dir.path(), u"日本語", Table::Access::kWrite);
    ASSERT_TRUE(t.ok()) << t.status().message();
    ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
    auto read = testing::ReadAll(**t);
    ASSERT_TRUE(read.ok()) << read.status().message();
    ASSERT_EQ(read->rows.size(), 2u);
    EXPECT_TRUE(read->rows[0] == rows[0]);
    // An empty text is stored as blank and reads back as NULL.
    EXPECT_TRUE(read->rows[1] == Record(3, Value::Null()));
}

TEST(RoundTrip, SmallMemosShareBlocksOfTheMemoFile) {
    TestDir dir;
    TableSchema s;
    s.fields = {Field("n", FieldType::kLong, 4), Field("memo", FieldType::kMemo, 11)};
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"m", s).ok());
    std::vector<Record> rows;
    for (int i = 0; i < 300; ++i) {
        // 1 to 2,100 bytes: in the leader, shared blocks, and blocks of their own.
        const std::string text =
            std::to_string(i) + std::string(static_cast<std::size_t>(i * 7), 'x');
        rows.push_back({Value::Int(i), Value::Text(FromUtf8(text))});
    }
    auto t = Table::Open(Env::Default(), dir.path(), u"m", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
    auto read = testing::ReadAll(**t);
    ASSERT_TRUE(read.ok()) << read.status().message();
    EXPECT_TRUE(read->rows == rows);
    // 300 blobs of 1 KiB on average take far less than a 4 KiB block each.
    const auto mb_size = std::filesystem::file_size(dir.File("m.MB"));
    EXPECT_LT(mb_size, 130u * 4096);
    // An update that leaves the memo as it is does not write it again.
    Record changed = read->rows[250];
    changed[0] = Value::Int(-250);
    ASSERT_TRUE((*t)->Update(read->bookmarks[250], read->rows[250], changed).ok());
    EXPECT_EQ(std::filesystem::file_size(dir.File("m.MB")), mb_size);
    auto after = testing::ReadAll(**t);
    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(after->rows[250] == changed);
}

struct BadValue {
    const char* what;
    int column;
    Value value;
    Code code;
    const char* in_message;
};

TEST(RoundTrip, ValuesThatDoNotFitFailNamingColumnRowAndValue) {
    TestDir dir;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"all", AllTypes()).ok());
    std::u16string too_long;
    for (int i = 0; i < 6; ++i) too_long += u"あ";  // 12 bytes in a 10-byte field
    const std::vector<BadValue> cases = {
        {"alpha too long in code-page bytes", 0, Value::Text(too_long), Code::kTooLong, "「A」"},
        {"character outside code page 932", 0, Value::Text(FromUtf8("caf\xc3\xa9")),
         Code::kNotRepresentable, "U+00E9"},
        {"a NUL, which would end the text", 0, Value::Text(std::u16string(u"a\0b", 3)),
         Code::kNotRepresentable, "「A」"},
        {"character outside the BMP", 0, Value::Text(FromUtf8("\xf0\x9f\x98\x80")),
         Code::kNotRepresentable, "「A」"},
        {"short that collides with blank", 2, Value::Int(-32768), Code::kOutOfRange, "-32768"},
        {"long that collides with blank", 3, Value::Int(-2147483648LL), Code::kOutOfRange,
         "-2147483648"},
        {"long too large", 3, Value::Int(2147483648LL), Code::kOutOfRange, "「I」"},
        {"number NaN", 5, Value::Double(std::nan("")), Code::kOutOfRange, "「N」"},
        {"date before year 1", 1, Value::Date(-1), Code::kOutOfRange, "「D」"},
        {"time past midnight", 12, Value::Time(kMsPerDay), Code::kOutOfRange, "「T」"},
        {"bcd with too many decimals", 15, Dec(false, 12345, 3), Code::kNotRepresentable, "12.345"},
        {"bytes too long", 16, Value::Bytes("12345"), Code::kTooLong, "「Y」"},
        {"bytes that collide with blank", 16, Value::Bytes(std::string(2, '\0')),
         Code::kNotRepresentable, "「Y」"},
        {"text into a number", 5, Value::Text(u"1"), Code::kTypeMismatch, "「N」"},
    };
    auto t = Table::Open(Env::Default(), dir.path(), u"all", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = (*t)->BeginAppend();
        ASSERT_TRUE(app.ok()) << app.status().message();
        ASSERT_TRUE((*app)->Add(Record(17, Value::Null())).ok());
        Record row(17, Value::Null());
        row[c.column] = c.value;
        Status s = (*app)->Add(row);
        EXPECT_EQ(s.code(), c.code) << s.message();
        // Shaped as the statements' value messages: the row first, the value against 「」 with
        // no blank, a closing 。.
        const std::string shown = c.value.type == ValueType::kText ? "の値「" : "の値 ";
        EXPECT_EQ(s.message().rfind("2 行目" + shown, 0), 0u) << s.message();
        EXPECT_NE(s.message().find("をテーブル「all」の列"), std::string::npos) << s.message();
        EXPECT_TRUE(s.message().ends_with("。")) << s.message();
        EXPECT_NE(s.message().find(c.in_message), std::string::npos) << s.message();
        EXPECT_FALSE((*app)->Commit().ok());
    }
    // Nothing of the failed batches was stored.
    EXPECT_EQ((*t)->row_count(), 0);
    auto read = testing::ReadAll(**t);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read->rows.empty());
}

TEST(RoundTrip, LongBatchesStoreAndRefuseTextExactlyAsShortOnes) {
    // Past the first tens of thousands of texts the conversion goes through a table straight
    // into the record: the bytes stored and the values refused must not change with it.
    TestDir dir;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"f", testing::FoodSchema(1)).ok());
    auto t = Table::Open(Env::Default(), dir.path(), u"f", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    std::vector<Record> rows;
    for (int i = 1; i <= 30000; ++i) {
        rows.push_back(testing::FoodRow(i, u"穀類", FromUtf8("食品" + std::to_string(i)), i));
    }
    std::u16string ten_kanji, nine_kanji_two_kana;
    for (int i = 0; i < 10; ++i) ten_kanji += u"食";
    nine_kanji_two_kana = ten_kanji.substr(1) + FromUtf8("ｱｲ");
    const std::vector<Record> fits = {
        testing::FoodRow(30001, ten_kanji, u"x", 1),  // 20 bytes: the whole field
        testing::FoodRow(30002, nine_kanji_two_kana, u"", 2),
        testing::FoodRow(30003, u"", FromUtf8("①\\~"), -0.5),
    };
    rows.insert(rows.end(), fits.begin(), fits.end());
    ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
    const std::vector<BadValue> cases = {
        {"one byte too many", 1, Value::Text(ten_kanji + u"a"), Code::kTooLong, "(21 バイト)"},
        {"a kanji across the end", 1, Value::Text(nine_kanji_two_kana.substr(0, 10) + u"食"),
         Code::kTooLong, "(21 バイト)"},
        {"character outside code page 932", 2, Value::Text(FromUtf8("caf\xc3\xa9")),
         Code::kNotRepresentable, "U+00E9"},
        {"character beyond U+FFFF", 2, Value::Text(u"x😀"), Code::kNotRepresentable,
         "「😀」(U+1F600)"},
        {"NUL inside the text", 2, Value::Text(std::u16string(u"a\0b", 3)), Code::kNotRepresentable,
         "NUL 文字"},
        {"long too large", 0, Value::Int(2147483648LL), Code::kOutOfRange, "「番号」"},
        {"number NaN", 3, Value::Double(std::nan("")), Code::kOutOfRange, "「キロカロリ」"},
    };
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = (*t)->BeginAppend();
        ASSERT_TRUE(app.ok()) << app.status().message();
        ASSERT_TRUE((*app)->Add(testing::FoodRow(40000, u"a", u"b", 1)).ok());
        Record row = testing::FoodRow(40001, u"a", u"b", 1);
        row[c.column] = c.value;
        Status s = (*app)->Add(row);
        EXPECT_EQ(s.code(), c.code) << s.message();
        EXPECT_EQ(s.message().rfind("2 行目の値", 0), 0u) << s.message();
        EXPECT_NE(s.message().find(c.in_message), std::string::npos) << s.message();
    }
    auto read = testing::ReadAll(**t);
    ASSERT_TRUE(read.ok()) << read.status().message();
    ASSERT_EQ(read->rows.size(), rows.size());
    for (std::size_t i = 0; i < fits.size(); ++i) {
        Record want = fits[i];
        for (Value& v : want) {
            if (v.type == ValueType::kText && v.text.empty()) v = Value::Null();
        }
        EXPECT_TRUE(read->rows[30000 + i] == want) << i;
    }
}

// Rewrites a level-5 header (4 fields) into the layout of another file version.
void ConvertHeader(const std::string& path, std::uint8_t version) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> h(2048);
    f.read(h.data(), h.size());
    h[0x39] = static_cast<char>(version);
    const int names = 0x78 + 4 * 2 + 4 + 4 * 4;  // where the table name starts
    if (version >= 0x0C) {
        // Level 7: the table name takes 261 bytes instead of 79.
        h.insert(h.begin() + names + 79, 261 - 79, '\0');
        h.resize(2048);
    }
    if (version >= 5) {
        h[0x58] = static_cast<char>(version);
        h[0x5A] = static_cast<char>(version);
    } else {
        // 3.x: no 0x58-0x77 block, the descriptors start at 0x58; encryption word at 0x25.
        h.erase(h.begin() + 0x58, h.begin() + 0x78);
        h.resize(2048);
        std::fill(h.begin() + 0x25, h.begin() + 0x29, '\0');
    }
    f.seekp(0);
    f.write(h.data(), h.size());
}

TEST(RoundTrip, ReadsEveryFileVersion) {
    const std::vector<Record> rows = {testing::FoodRow(1, u"穀類", FromUtf8("こめ（玄米）"), 350.5),
                                      testing::FoodRow(2, u"", u"ascii", -0.25)};
    for (int version : {3, 4, 9, 0x0A, 0x0B, 0x0C}) {
        SCOPED_TRACE(version);
        TestDir dir;
        ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"v", testing::FoodSchema(0)).ok());
        {
            auto t = Table::Open(Env::Default(), dir.path(), u"v", Table::Access::kWrite);
            ASSERT_TRUE(t.ok());
            ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
        }
        ConvertHeader(dir.File("v.DB"), static_cast<std::uint8_t>(version));
        auto t = Table::Open(Env::Default(), dir.path(), u"v", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        EXPECT_EQ((*t)->schema().file_version, version);
        EXPECT_EQ((*t)->schema().fields[2].name, FromUtf8("食品名"));
        auto read = testing::ReadAll(**t);
        ASSERT_TRUE(read.ok()) << read.status().message();
        ASSERT_EQ(read->rows.size(), 2u);
        EXPECT_TRUE(read->rows[0] == rows[0]);
        // Writing keeps the version.
        ASSERT_TRUE((*t)->Insert(testing::FoodRow(3, u"x", u"y", 1), nullptr).ok());
        auto again = Table::Open(Env::Default(), dir.path(), u"v", Table::Access::kRead);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ((*again)->schema().file_version, version);
        EXPECT_EQ((*again)->row_count(), 3);
    }
}

TEST(RoundTrip, AFullTableIsAClearErrorAndKeepsWhatItHad) {
    TestDir dir;
    TableSchema s;  // one 1018-byte record per 1 KiB block: 65,535 rows at most
    s.fields = {Field("a", FieldType::kAlpha, 255), Field("b", FieldType::kAlpha, 255),
                Field("c", FieldType::kAlpha, 255), Field("d", FieldType::kAlpha, 253)};
    s.block_size = 1024;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"full", s).ok());
    auto t = Table::Open(Env::Default(), dir.path(), u"full", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(
        (*t)->Insert({Value::Text(u"kept"), Value::Null(), Value::Null(), Value::Null()}, nullptr)
            .ok());
    auto app = (*t)->BeginAppend();
    ASSERT_TRUE(app.ok());
    Status s2;
    const Record row = {Value::Text(u"x"), Value::Null(), Value::Null(), Value::Null()};
    for (int i = 0; i < 70000 && s2.ok(); ++i) s2 = (*app)->Add(row);
    EXPECT_EQ(s2.code(), Code::kOutOfRange);
    for (const char* word : {"いっぱい", "full.DB", "65535 行まで", "1 ブロック 1 行"})
        EXPECT_NE(s2.message().find(word), std::string::npos) << s2.message() << " lacks " << word;
    EXPECT_EQ((*app)->count(), 65535);
    app->reset();
    EXPECT_EQ((*t)->row_count(), 1);
    EXPECT_EQ(std::filesystem::file_size(dir.File("full.DB")), 2048u + 1024u);
}

TEST(RoundTrip, ARecordLargerThanABlockIsRefusedWithBothSizes) {
    TestDir dir;
    TableSchema s;  // 1275 bytes a record; a 1 KiB block holds 1018 bytes of records
    for (const char* name : {"a", "b", "c", "d", "e"})
        s.fields.push_back(Field(name, FieldType::kAlpha, 255));
    s.block_size = 1024;
    const Status st = Table::Create(Env::Default(), dir.path(), u"広い", s);
    ASSERT_FALSE(st.ok());
    for (const char* word : {"「広い」", "1275 バイト", "ブロック 1024 バイト", "1018 バイト"})
        EXPECT_NE(st.message().find(word), std::string::npos) << st.message() << " lacks " << word;
    EXPECT_FALSE(std::filesystem::exists(dir.File("広い.DB")));
}

TEST(RoundTrip, OpenErrorsNameTheTable) {
    TestDir dir;
    auto missing = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kRead);
    EXPECT_EQ(missing.status().code(), Code::kNotFound);
    EXPECT_NE(missing.status().message().find("ParaTest"), std::string::npos);
    const std::string nowhere = dir.File("どこにもない");
    const Status no_folder =
        Table::Open(Env::Default(), nowhere, u"ParaTest", Table::Access::kRead).status();
    EXPECT_EQ(no_folder.code(), Code::kNotFound);
    EXPECT_EQ(no_folder.message(), "フォルダー「" + nowhere + "」が見つかりません");
    for (const char16_t* bad : {u"../x", u"", u"a/b"}) {
        EXPECT_EQ(
            Table::Open(Env::Default(), dir.path(), bad, Table::Access::kRead).status().code(),
            Code::kInvalidArgument);
    }
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"ParaTest", testing::FoodSchema()).ok());
    EXPECT_EQ(Table::Create(Env::Default(), dir.path(), u"paratest", testing::FoodSchema()).code(),
              Code::kInvalidArgument);
    auto ro = Table::Open(Env::Default(), dir.path(), u"paratest", Table::Access::kRead);
    ASSERT_TRUE(ro.ok());
    EXPECT_EQ((*ro)->DeleteAll().status().code(), Code::kReadOnly);
    ro->reset();

    // A table with a secondary index is read normally; a write fails before changing anything.
    {
        auto w = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
        ASSERT_TRUE(w.ok());
        ASSERT_TRUE((*w)->Insert(testing::FoodRow(1, u"g", u"n", 1), nullptr).ok());
        std::filesystem::copy_file(dir.File("ParaTest.PX"), dir.File("ParaTest.X02"));
        const auto before = std::filesystem::file_size(dir.File("ParaTest.DB"));
        auto write = (*w)->Insert(testing::FoodRow(2, u"g", u"n", 1), nullptr);
        EXPECT_EQ(write.status().code(), Code::kUnsupported);
        EXPECT_NE(write.status().message().find("二次索引"), std::string::npos);
        EXPECT_EQ((*w)->DeleteAll().status().code(), Code::kUnsupported);
        EXPECT_EQ(std::filesystem::file_size(dir.File("ParaTest.DB")), before);
        auto rows = testing::ReadAll(**w);
        ASSERT_TRUE(rows.ok());
        EXPECT_EQ(rows->rows.size(), 1u);
    }
    EXPECT_TRUE(Table::Drop(Env::Default(), dir.path(), u"PARATEST").ok());
    EXPECT_FALSE(std::filesystem::exists(dir.File("ParaTest.X02")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("ParaTest.DB")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("ParaTest.PX")));
}

}  // namespace
}  // namespace jet::paradox
