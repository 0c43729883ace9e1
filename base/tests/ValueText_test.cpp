// The exact text forms of values and the form in which messages show them.
#include "base/ValueText.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/DateTime.h"
#include "base/TextCodec.h"

namespace base {
namespace {

TEST(ValueTextTest, FormsReadBack) {
    std::string s;
    AppendCurrency(INT64_MIN, s);
    EXPECT_EQ(s, "-922337203685477.5808");
    s.clear();
    AppendSingle(static_cast<double>(0.1f), s);
    EXPECT_EQ(s, "0.1");
    s.clear();
    AppendDecimal(Decimal{5, 3, true}, s);
    EXPECT_EQ(s, "-0.005");
    for (const char16_t* t : {u"0001-01-01 00:00:00", u"9999-12-31 23:59:59.999", u"2024-02-29"}) {
        auto v = ParseDateTime(t);
        ASSERT_TRUE(v.has_value());
        std::string back;
        if (v->type == ValueType::kDate)
            AppendDate(v->i, back);
        else
            AppendTimestamp(v->i, back);
        EXPECT_EQ(FromUtf8(back), t);
    }
    EXPECT_FALSE(ParseNumber(u"1,000").has_value());
    EXPECT_FALSE(ParseNumber(u"-").has_value());
    EXPECT_EQ(*ParseNumber(u"-9223372036854775808"), Value::Int(INT64_MIN));
    // Leading zeros are not significant, but every digit after the point counts towards the
    // scale, which stops at 38 as the digits do: 1e-301 must not come back as 1e-45.
    EXPECT_EQ(*ParseNumber(u"0." + std::u16string(37, u'0') + u"1"), Value::Dec(Decimal{1, 38}));
    EXPECT_FALSE(ParseNumber(u"0." + std::u16string(300, u'0') + u"1").has_value());
}

TEST(ValueTextTest, MessagesShowValuesShortAndWhole) {
    // Forty units is the longest text shown whole; a 41st brings the ellipsis. Cutting `pair` at
    // 40 would split a surrogate pair, so only 39 remain.
    const std::u16string forty(40, u'あ');
    // 39 characters, then a character outside the BMP across the 40th and 41st units.
    const std::u16string pair = std::u16string(39, u'a') + u"\U0001F34E" + u"b";
    struct Case {
        Value value;
        std::string shown;
    } cases[] = {
        {Value::Null(), "NULL"},
        {Value::Text(u"精白米"), "「精白米」"},
        {Value::Text(forty), "「" + ToUtf8(forty) + "」"},
        {Value::Text(forty + u"い"), "「" + ToUtf8(forty) + "…」"},
        {Value::Text(pair), "「" + std::string(39, 'a') + "…」"},
        {Value::Bool(true), "True"},
        {Value::Int(-42), "-42"},
        {Value::Double(0.1), "0.1"},
        {Value::Currency(-1), "-0.0001"},
        {Value::Date(DaysFromCivil({2024, 2, 29})), "2024-02-29"},
        {Value::Timestamp(DaysFromCivil({1, 1, 1}) * kMsPerDay - 1), "0000-12-31 23:59:59.999"},
        {Value::Bytes(std::string("\x00\x1F\xAB", 3)), "0x001FAB"},
        {Value::Bytes(std::string(17, 'x')), "(17 バイトのバイナリ)"},
    };
    for (const Case& c : cases) EXPECT_EQ(DescribeValue(c.value), c.shown) << c.shown;
}

}  // namespace
}  // namespace base
