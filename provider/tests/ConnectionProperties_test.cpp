// Connection-text rules: quoting, case of keys, round trip.
#include "provider/ConnectionProperties.h"

#include <gtest/gtest.h>

#include "base/PathText.h"

namespace provider {
namespace {

// The ';' inside the quotes belongs to the value and must not end the entry. A key that is absent
// gives no value at all, which differs from an empty one.
TEST(ConnectionProperties, ParsesTheProgramsText) {
    auto p =
        ConnectionProperties::Parse(u"Data Source=../Data;Extended Properties=\"Paradox 5.x;\"");
    ASSERT_TRUE(p.ok()) << p.status().message();
    EXPECT_EQ(p->Get(u"data source"), u"../Data");
    EXPECT_EQ(p->Get(u"EXTENDED PROPERTIES"), u"Paradox 5.x;");
    EXPECT_FALSE(p->Get(u"Provider").has_value());
}

TEST(ConnectionProperties, QuotesAndRoundTrip) {
    auto p = ConnectionProperties::Parse(u" a = 'it''s' ; b=\"say \"\"hi\"\"\";c=plain value ;;");
    ASSERT_TRUE(p.ok()) << p.status().message();
    EXPECT_EQ(p->Get(u"A"), u"it's");
    EXPECT_EQ(p->Get(u"b"), u"say \"hi\"");
    EXPECT_EQ(p->Get(u"c"), u"plain value");
    auto again = ConnectionProperties::Parse(p->ToString());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->items(), p->items());
    // A folder named in Shift_JIS: its text, lone surrogates and all, is carried unit by unit.
    const std::string folder = "/tmp/\x83\x65\x83\x58\x83\x67; x='y'/Data";
    p->Set(u"Data Source", base::PathToText(folder));
    again = ConnectionProperties::Parse(p->ToString());
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(base::PathFromText(again->Get(u"Data Source").value_or(u"")), folder);
}

TEST(ConnectionProperties, Errors) {
    // In order: no '=', a quote left open, an empty key, and text after the closing quote.
    for (std::u16string_view bad : {u"novalue", u"a=\"open", u"=x", u"a='x' y"}) {
        auto p = ConnectionProperties::Parse(bad);
        EXPECT_FALSE(p.ok());
        if (!p.ok()) {
            EXPECT_EQ(p.status().code(), base::Code::kSyntax);
        }
    }
}

}  // namespace
}  // namespace provider
