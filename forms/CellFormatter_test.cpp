// Cell texts as the grid shows them and reads them back.
#include "forms/CellFormatter.h"

#include <gtest/gtest.h>

#include "db/Exception.h"
#include "jet/base/DateTime.h"

namespace {

using jet::Value;
using provider::DataType;

// Runs tables of cases through CellFormatter: values to cell text, typed text to values, and texts
// that must be refused. Each test loops over a local array with non-fatal checks, so one failing
// case does not hide those after it. Day builds expected dates with the same conversion that the
// parser uses, which means these tests check the formatter's handling of dates and not the
// calendar arithmetic itself.
std::int64_t Day(int y, int m, int d) { return jet::DaysFromCivil({y, m, d}); }

// Several cases sit on an edge: 1e-5 and 0.0001 lie on either side of the switch to an exponent,
// Currency(-1) is the smallest step below zero, the time carries 999 ms that must vanish, and the
// timestamp at midnight must lose its time part.
TEST(CellFormatterTest, DisplaysValuesTheJapaneseWay) {
    struct Case {
        Value value;
        // The column type is given beside the value because the two can differ in kind: a text
        // value in a memo column must show the placeholder, not its text.
        DataType type;
        const char16_t* text;
    } cases[] = {
        {Value::Null(), DataType::kInt32, u""},
        {Value::Null(), DataType::kText, u""},
        {Value::Int(1234567), DataType::kInt32, u"1234567"},
        {Value::Int(-5), DataType::kInt16, u"-5"},
        {Value::Double(1234567.5), DataType::kDouble, u"1234567.5"},
        {Value::Double(0.1), DataType::kDouble, u"0.1"},
        {Value::Double(1e20), DataType::kDouble, u"1E20"},
        {Value::Double(1e-5), DataType::kDouble, u"1E-5"},
        {Value::Double(0.0001), DataType::kDouble, u"0.0001"},
        {Value::Currency(12345000), DataType::kCurrency, u"1234.5"},
        {Value::Currency(-1), DataType::kCurrency, u"-0.0001"},
        {Value::Dec({12345, 3, true}), DataType::kDecimal, u"-12.345"},
        {Value::Dec({5, 2, false}), DataType::kDecimal, u"0.05"},
        {Value::Date(Day(2024, 3, 5)), DataType::kDate, u"2024/03/05"},
        {Value::Date(Day(1, 1, 1)), DataType::kDate, u"0001/01/01"},
        {Value::Time(((9 * 60 + 5) * 60 + 3) * 1000LL + 999), DataType::kTime, u"09:05:03"},
        {Value::Timestamp(Day(2024, 12, 31) * jet::kMsPerDay + 23 * 3600000LL),
         DataType::kTimestamp, u"2024/12/31 23:00:00"},
        {Value::Timestamp(Day(2024, 12, 31) * jet::kMsPerDay), DataType::kTimestamp, u"2024/12/31"},
        {Value::Bool(true), DataType::kBoolean, u"True"},
        {Value::Text(u"食品カロリ表"), DataType::kText, u"食品カロリ表"},
        {Value::Text(u"長い説明"), DataType::kMemo, u"(MEMO)"},
        {Value::Null(), DataType::kMemo, u"(Memo)"},
        {Value::Bytes("\x01\x02"), DataType::kLongBinary, u"(BLOB)"},
        {Value::Guid(
             std::string("\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF", 16)),
         DataType::kGuid, u"{00112233-4455-6677-8899-AABBCCDDEEFF}"},
    };
    for (const auto& c : cases) {
        // All cases share this one line, so the expected text is added to the message to tell
        // which one failed.
        EXPECT_EQ(CellFormatter::Display(c.value, c.type), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.text).toStdString();
    }
}

// Covers the leniency of input: surrounding blanks, full-width digits and minus, either date
// separator, one-digit months and hours, missing seconds. The last case shows the opposite for
// text columns, whose blanks and full-width space must survive.
TEST(CellFormatterTest, ParsesWhatTheUserTypes) {
    auto col = [](DataType t) {
        // The 2 is the scale the decimal case depends on: "-1.5" has to come back as mantissa 150
        // at scale 2.
        return DBGridSource::Column{QStringLiteral("番号"), t, 0, 2, false};
    };
    struct Case {
        const char16_t* text;
        DataType type;
        Value value;
    } cases[] = {
        {u"", DataType::kInt32, Value::Null()},
        {u"", DataType::kText, Value::Null()},
        {u" 42 ", DataType::kInt32, Value::Int(42)},
        {u"１２３", DataType::kInt16, Value::Int(123)},
        {u"－７", DataType::kInt32, Value::Int(-7)},
        {u"2.5", DataType::kDouble, Value::Double(2.5)},
        {u"1E3", DataType::kDouble, Value::Double(1000)},
        {u"12.3456", DataType::kCurrency, Value::Currency(123456)},
        {u"-1.5", DataType::kDecimal, Value::Dec({150, 2, true})},
        {u"2024/2/29", DataType::kDate, Value::Date(Day(2024, 2, 29))},
        {u"2024-02-29", DataType::kDate, Value::Date(Day(2024, 2, 29))},
        {u"7:08", DataType::kTime, Value::Time((7 * 60 + 8) * 60000LL)},
        {u"2024/01/02 03:04:05", DataType::kTimestamp,
         Value::Timestamp(Day(2024, 1, 2) * jet::kMsPerDay + ((3 * 60 + 4) * 60 + 5) * 1000LL)},
        {u"false", DataType::kBoolean, Value::Bool(false)},
        {u" 全角 テキスト ", DataType::kText, Value::Text(u" 全角 テキスト ")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellFormatter::Parse(QString::fromUtf16(c.text), col(c.type)), c.value)
            << QString::fromUtf16(c.text).toStdString();
    }
}

// The integer cases are each one past the upper limit of their type: 32768, 256 and 2147483648.
// The others break a rule of form or calendar: 2023 has no 29 February, hours end at 23, and
// "1.234" has one decimal more than the scale of 2.
TEST(CellFormatterTest, RefusesTextsThatAreNoValueOfTheField) {
    struct Case {
        const char16_t* text;
        DataType type;
    } cases[] = {
        {u"abc", DataType::kInt32},        {u"1.5", DataType::kInt32},
        {u"32768", DataType::kInt16},      {u"256", DataType::kUInt8},
        {u"2147483648", DataType::kInt32}, {u"1e400", DataType::kDouble},
        {u"1,000", DataType::kDouble},     {u"2023/2/29", DataType::kDate},
        {u"2024/13/01", DataType::kDate},  {u"24:00", DataType::kTime},
        {u"maybe", DataType::kBoolean},    {u"1.234", DataType::kDecimal},
        {u"x", DataType::kMemo},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        // Caught by hand because the message is examined as well as the type. An exception of
        // another type is not caught here and fails the test.
        try {
            CellFormatter::Parse(
                text, DBGridSource::Column{QStringLiteral("キロカロリ"), c.type, 0, 2, false});
            // Reached only when Parse returned a value. The failure is recorded and the loop goes
            // on.
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const Exception& e) {
            // The message names the field, and the text where there is one.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("キロカロリ")))
                << e.Message().toStdString();
            // The memo case is refused for its column type, whatever was typed, so that message
            // names the field alone.
            if (c.type != DataType::kMemo) {
                EXPECT_TRUE(e.Message().contains(text)) << e.Message().toStdString();
            }
        }
    }
}

}  // namespace
