// The conversion table: source value x Paradox field type x edge value -> stored value or error.
#include "jet/statements/internal/ValueConverter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/DateTime.h"
#include "base/ValueText.h"

namespace jet {
using base::CivilDate;
using base::Code;
using base::DaysFromCivil;
using base::Decimal;
using base::DescribeValue;
using base::kMsPerDay;
using base::kOleEpochDays;
using base::Status;
using base::TextCodec;
using base::Value;
using base::ValueType;

namespace {

using paradox::FieldDef;
using paradox::FieldType;

std::int64_t Day(int y, int m, int d) { return DaysFromCivil(CivilDate{y, m, d}); }

struct Case {
    const char* label;
    Value in;
    FieldDef field;
    Code code;       // kOk when the value goes in
    Value expected;  // what is handed to the table
};

FieldDef F(FieldType t, std::uint16_t size = 0) { return FieldDef{u"c", t, size}; }

TEST(ValueConverterTest, ConversionTable) {
    const std::int64_t noon = 12 * 3'600'000;
    const Case cases[] = {
        // Text into Alpha: the byte length in code page 932 decides.
        {"text fits", Value::Text(u"ごはん"), F(FieldType::kAlpha, 6), Code::kOk,
         Value::Text(u"ごはん")},
        {"text one byte over",
         Value::Text(u"ごはんa"),
         F(FieldType::kAlpha, 6),
         Code::kTooLong,
         {}},
        {"ascii at limit", Value::Text(u"abcdef"), F(FieldType::kAlpha, 6), Code::kOk,
         Value::Text(u"abcdef")},
        {"half-width kana is one byte", Value::Text(u"ｱｲｳｴｵｶ"), F(FieldType::kAlpha, 6), Code::kOk,
         Value::Text(u"ｱｲｳｴｵｶ")},
        {"not in code page",
         Value::Text(u"한국어"),
         F(FieldType::kAlpha, 5),
         Code::kNotRepresentable,
         {}},
        {"NUL inside",
         Value::Text(std::u16string(u"a\0b", 3)),
         F(FieldType::kAlpha, 10),
         Code::kNotRepresentable,
         {}},
        {"empty text", Value::Text(u""), F(FieldType::kAlpha, 4), Code::kOk, Value::Text(u"")},
        {"memo into memo", Value::Text(std::u16string(70000, u'あ')), F(FieldType::kMemo, 10),
         Code::kOk, Value::Text(std::u16string(70000, u'あ'))},
        {"NULL stays NULL", Value::Null(), F(FieldType::kLong), Code::kOk, Value::Null()},
        // Integers: the blank patterns -32768 and -2^31 are not values.
        {"short max", Value::Int(32767), F(FieldType::kShort), Code::kOk, Value::Int(32767)},
        {"short min", Value::Int(-32768), F(FieldType::kShort), Code::kOutOfRange, {}},
        {"long min", Value::Int(-2147483648LL), F(FieldType::kLong), Code::kOutOfRange, {}},
        {"long max", Value::Int(2147483647), F(FieldType::kLong), Code::kOk,
         Value::Int(2147483647)},
        {"auto number", Value::Int(7), F(FieldType::kAutoIncrement), Code::kOk, Value::Int(7)},
        {"long into number", Value::Int(-5), F(FieldType::kNumber), Code::kOk, Value::Double(-5.0)},
        {"2^53+1 into number",
         Value::Int(9007199254740993LL),
         F(FieldType::kNumber),
         Code::kNotRepresentable,
         {}},
        {"long into text", Value::Int(-123), F(FieldType::kAlpha, 4), Code::kOk,
         Value::Text(u"-123")},
        {"long into short text", Value::Int(-1234), F(FieldType::kAlpha, 4), Code::kTooLong, {}},
        // Currency into Money from the exact amount.
        {"currency", Value::Currency(12345), F(FieldType::kCurrency), Code::kOk,
         Value::Double(1.2345)},
        {"currency max exact", Value::Currency(9007199254740992LL), F(FieldType::kCurrency),
         Code::kOk, Value::Double(900719925474.0992)},
        {"currency beyond a double",
         Value::Currency(922337203685477580LL),
         F(FieldType::kCurrency),
         Code::kNotRepresentable,
         {}},
        {"currency into long", Value::Currency(50000), F(FieldType::kLong), Code::kOk,
         Value::Int(5)},
        {"currency with cents into long",
         Value::Currency(50001),
         F(FieldType::kLong),
         Code::kOutOfRange,
         {}},
        {"currency into text", Value::Currency(-5), F(FieldType::kAlpha, 10), Code::kOk,
         Value::Text(u"-0.0005")},
        {"currency into bcd", Value::Currency(12300), F(FieldType::kBcd, 2), Code::kOk,
         Value::Dec(Decimal{123, 2, false})},
        {"currency into bcd too fine",
         Value::Currency(12345),
         F(FieldType::kBcd, 2),
         Code::kNotRepresentable,
         {}},
        // Doubles.
        {"double", Value::Double(0.1), F(FieldType::kNumber), Code::kOk, Value::Double(0.1)},
        {"negative zero kept", Value::Double(-0.0), F(FieldType::kNumber), Code::kOk,
         Value::Double(-0.0)},
        {"double into long", Value::Double(3.0), F(FieldType::kLong), Code::kOk, Value::Int(3)},
        {"fraction into long", Value::Double(3.5), F(FieldType::kLong), Code::kOutOfRange, {}},
        {"huge into long", Value::Double(1e12), F(FieldType::kLong), Code::kOutOfRange, {}},
        {"double into text", Value::Double(0.1), F(FieldType::kAlpha, 8), Code::kOk,
         Value::Text(u"0.1")},
        {"inf into money", Value::Double(INFINITY), F(FieldType::kCurrency), Code::kOutOfRange, {}},
        // Decimals.
        {"decimal into number", Value::Dec(Decimal{15, 1, true}), F(FieldType::kNumber), Code::kOk,
         Value::Double(-1.5)},
        {"decimal a double cannot hold",
         Value::Dec(Decimal{static_cast<unsigned __int128>(12345678901234567891ULL), 0, false}),
         F(FieldType::kNumber),
         Code::kNotRepresentable,
         {}},
        {"decimal into money", Value::Dec(Decimal{125, 2, false}), F(FieldType::kCurrency),
         Code::kOk, Value::Double(1.25)},
        {"decimal too fine for money",
         Value::Dec(Decimal{12345, 5, false}),
         F(FieldType::kCurrency),
         Code::kNotRepresentable,
         {}},
        // Dates and times.
        {"timestamp", Value::Timestamp(Day(2024, 2, 29) * kMsPerDay + noon),
         F(FieldType::kTimestamp), Code::kOk,
         Value::Timestamp(Day(2024, 2, 29) * kMsPerDay + noon)},
        {"midnight into date", Value::Timestamp(Day(1900, 1, 1) * kMsPerDay), F(FieldType::kDate),
         Code::kOk, Value::Date(Day(1900, 1, 1))},
        {"date with time into date",
         Value::Timestamp(Day(1900, 1, 1) * kMsPerDay + 1),
         F(FieldType::kDate),
         Code::kNotRepresentable,
         {}},
        {"time alone into time", Value::Timestamp(kOleEpochDays * kMsPerDay + noon),
         F(FieldType::kTime), Code::kOk, Value::Time(noon)},
        {"date with time into time",
         Value::Timestamp(Day(2000, 1, 1) * kMsPerDay + noon),
         F(FieldType::kTime),
         Code::kNotRepresentable,
         {}},
        {"before year one", Value::Timestamp(-1), F(FieldType::kTimestamp), Code::kOutOfRange, {}},
        {"timestamp into text", Value::Timestamp(Day(1899, 12, 30) * kMsPerDay + 1),
         F(FieldType::kAlpha, 30), Code::kOk, Value::Text(u"1899-12-30 00:00:00.001")},
        {"date into timestamp", Value::Date(Day(2001, 2, 3)), F(FieldType::kTimestamp), Code::kOk,
         Value::Timestamp(Day(2001, 2, 3) * kMsPerDay)},
        // Yes/No, binary, GUID.
        {"yes", Value::Bool(true), F(FieldType::kLogical), Code::kOk, Value::Bool(true)},
        {"yes into long", Value::Bool(true), F(FieldType::kLong), Code::kTypeMismatch, {}},
        {"bytes fit", Value::Bytes(std::string("\0\1", 2)), F(FieldType::kBytes, 2), Code::kOk,
         Value::Bytes(std::string("\0\1", 2))},
        {"bytes too long", Value::Bytes("abc"), F(FieldType::kBytes, 2), Code::kTooLong, {}},
        {"bytes into blob", Value::Bytes("abc"), F(FieldType::kBlob, 10), Code::kOk,
         Value::Bytes("abc")},
        {"bytes into text", Value::Bytes("abc"), F(FieldType::kAlpha, 10), Code::kTypeMismatch, {}},
        {"guid into text",
         Value::Guid(
             std::string("\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16)),
         F(FieldType::kAlpha, 38), Code::kOk,
         Value::Text(u"{00112233-4455-6677-8899-AABBCCDDEEFF}")},
        // Text into numbers, dates and logicals.
        {"text into long", Value::Text(u"-42"), F(FieldType::kLong), Code::kOk, Value::Int(-42)},
        {"text with blank into long",
         Value::Text(u" 42"),
         F(FieldType::kLong),
         Code::kTypeMismatch,
         {}},
        {"empty text into long", Value::Text(u""), F(FieldType::kLong), Code::kTypeMismatch, {}},
        {"text into money", Value::Text(u"1.2345"), F(FieldType::kCurrency), Code::kOk,
         Value::Double(1.2345)},
        {"text into number", Value::Text(u"1e-3"), F(FieldType::kNumber), Code::kOk,
         Value::Double(0.001)},
        {"text fraction into short",
         Value::Text(u"2.50"),
         F(FieldType::kShort),
         Code::kOutOfRange,
         {}},
        {"text into date", Value::Text(u"2024-02-29"), F(FieldType::kDate), Code::kOk,
         Value::Date(Day(2024, 2, 29))},
        {"bad date", Value::Text(u"2023-02-29"), F(FieldType::kDate), Code::kTypeMismatch, {}},
        {"text into time", Value::Text(u"23:59:59.999"), F(FieldType::kTime), Code::kOk,
         Value::Time(kMsPerDay - 1)},
        {"text into logical", Value::Text(u"TRUE"), F(FieldType::kLogical), Code::kOk,
         Value::Bool(true)},
        {"text yes into logical",
         Value::Text(u"はい"),
         F(FieldType::kLogical),
         Code::kTypeMismatch,
         {}},
    };
    auto codec = TextCodec::ForCodePage(932);
    ASSERT_TRUE(codec.ok());
    for (const Case& c : cases) {
        ValueConverter conv(c.field, *codec);
        Value in = c.in;
        Value out = Value::Text(u"stale");
        Status s = conv.Convert(in, out);
        EXPECT_EQ(s.code(), c.code) << c.label << ": " << s.message();
        if (c.code == Code::kOk && s.ok()) {
            EXPECT_EQ(out, c.expected) << c.label << ": got " << DescribeValue(out);
        } else if (!s.ok()) {
            EXPECT_FALSE(s.message().empty()) << c.label;
        }
    }
}

TEST(ValueConverterTest, AcceptsIsCheckedPerColumnPair) {
    EXPECT_TRUE(ValueConverter::Accepts(ValueType::kText, FieldType::kAlpha));
    EXPECT_TRUE(ValueConverter::Accepts(ValueType::kCurrency, FieldType::kCurrency));
    EXPECT_FALSE(ValueConverter::Accepts(ValueType::kBool, FieldType::kAlpha));
    EXPECT_FALSE(ValueConverter::Accepts(ValueType::kBytes, FieldType::kNumber));
    EXPECT_FALSE(ValueConverter::Accepts(ValueType::kTime, FieldType::kDate));
}

}  // namespace
}  // namespace jet
