// How fields show and read values: the Japanese-locale text forms, the placeholders of memo and
// binary fields, and the refusal of text that does not fit a field.
#include "db/internal/CellText.h"

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "db/EDatabaseError.h"
#include "db/TField.h"
#include "db/TParameters.h"

namespace {

using base::Value;
using provider::DataType;

std::unique_ptr<TField> Field(DataType type) {
    provider::ColumnInfo c{u"列", type, 10};
    return TField::CreateForColumn(nullptr, 0, c);
}

std::int64_t Day() { return base::DaysFromCivil({2024, 3, 9}); }

TEST(FieldText, DisplayForms) {
    const std::int64_t kDay = Day();
    struct Case {
        DataType type;
        Value value;
        const char* display;
    };
    base::Decimal dec{12345, 3, true};
    const Case cases[] = {
        {DataType::kInt32, Value::Int(1234567), "1234567"},  // no digit grouping
        {DataType::kInt32, Value::Null(), ""},
        {DataType::kDouble, Value::Double(0.1), "0.1"},
        {DataType::kDouble, Value::Double(1234567.5), "1234567.5"},
        {DataType::kDouble, Value::Double(1e20), "1E20"},
        {DataType::kDouble, Value::Double(-1.5e-5), "-1.5E-5"},
        {DataType::kSingle, Value::Double(static_cast<double>(0.1f)), "0.1"},
        {DataType::kCurrency, Value::Currency(-12345), "-1.2345"},
        {DataType::kCurrency, Value::Double(250.0), "250"},
        {DataType::kDecimal, Value::Dec(dec), "-12.345"},
        {DataType::kBoolean, Value::Bool(true), "True"},
        {DataType::kDate, Value::Date(kDay), "2024/03/09"},
        {DataType::kTime, Value::Time(((7 * 60 + 5) * 60 + 3) * 1000 + 250), "07:05:03"},
        {DataType::kTimestamp, Value::Timestamp(kDay * base::kMsPerDay), "2024/03/09"},
        {DataType::kTimestamp, Value::Timestamp(kDay * base::kMsPerDay + 3'600'000),
         "2024/03/09 01:00:00"},
        {DataType::kText, Value::Text(u"ｶﾛﾘｰ表"), "ｶﾛﾘｰ表"},
        {DataType::kMemo, Value::Text(u"長い文"), "(WIDEMEMO)"},
        {DataType::kMemo, Value::Null(), "(widememo)"},
        {DataType::kLongBinary, Value::Bytes("\x01"), "(BLOB)"},
        {DataType::kBinary, Value::Bytes("\x01"), "(BYTES)"},
        {DataType::kGuid,
         Value::Guid(
             std::string("\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16)),
         "{00112233-4455-6677-8899-AABBCCDDEEFF}"},
    };
    for (const Case& c : cases) {
        auto f = Field(c.type);
        EXPECT_EQ(f->TextOf(c.value, true).toStdString(), c.display)
            << f->ClassName().toStdString();
    }
}

TEST(FieldText, EditTextReadsBackTheSameValue) {
    const std::int64_t kDay = Day();
    const std::pair<DataType, Value> values[] = {
        {DataType::kInt16, Value::Int(-32768)},
        {DataType::kDouble, Value::Double(1.0 / 3.0)},
        {DataType::kTime, Value::Time(45'296'789)},
        {DataType::kTimestamp, Value::Timestamp(kDay * base::kMsPerDay + 45'296'789)},
        {DataType::kDate, Value::Date(0)},
        {DataType::kDecimal, Value::Dec({5, 2, false})},
        {DataType::kBoolean, Value::Bool(false)},
        {DataType::kText, Value::Text(u"食品群")},
        {DataType::kMemo, Value::Text(u"メモ\r\n二行目")},
        {DataType::kText, Value::Null()},
    };
    for (const auto& [type, value] : values) {
        auto f = Field(type);
        const QString text = f->TextOf(value, false);
        EXPECT_TRUE(f->ParseText(text) == value)
            << f->ClassName().toStdString() << " " << text.toStdString();
    }
}

TEST(FieldText, TextThatDoesNotFitIsRefusedNamingTheField) {
    const std::pair<DataType, const char*> bad[] = {
        {DataType::kInt16, "40000"},    {DataType::kUInt8, "-1"},
        {DataType::kInt32, "12a"},      {DataType::kInt32, "1.5"},
        {DataType::kDouble, "1,5"},     {DataType::kDate, "2023/02/29"},
        {DataType::kDate, "yesterday"}, {DataType::kTime, "24:00:00"},
        {DataType::kBoolean, "maybe"},  {DataType::kSingle, "1e39"},
        {DataType::kGuid, "{1234}"},    {DataType::kDecimal, "1.2.3"},
    };
    for (const auto& [type, text] : bad) {
        auto f = Field(type);
        try {
            f->ParseText(QString::fromUtf8(text));
            ADD_FAILURE() << f->ClassName().toStdString() << " took " << text;
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("列「列」")))
                << e.Message().toStdString();
        }
    }
}

TEST(Parameters, MarkersOutsideQuotesOnly) {
    struct Case {
        const char* sql;
        const char* text;
        std::vector<QString> names;
    };
    const Case cases[] = {
        {"DELETE FROM ParaTest \r\n", "DELETE FROM ParaTest \r\n", {}},
        {"SELECT * FROM t WHERE a = :a AND b=:番号",
         "SELECT * FROM t WHERE a = ? AND b=?",
         {"a", "番号"}},
        {"SELECT ':x', \":y\", [:z] FROM t", "SELECT ':x', \":y\", [:z] FROM t", {}},
        {"SELECT 'it''s :x' FROM t WHERE c=:c", "SELECT 'it''s :x' FROM t WHERE c=?", {"c"}},
        {"SELECT a::b, : FROM t", "SELECT a:b, : FROM t", {}},
    };
    for (const Case& c : cases) {
        const auto p = TParameters::Parse(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text));
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

}  // namespace
