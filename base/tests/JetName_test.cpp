// Name matching: letter case is ignored, nothing else is.
#include "base/JetName.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(JetName, CaseIsIgnoredAndNothingElse) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    const Case cases[] = {
        {u"Table1", u"TABLE1", true},
        {u"食品カロリ表", u"食品カロリ表", true},
        {u"ｔａｂｌｅ", u"ＴＡＢＬＥ", true},  // full-width letters
        {u"Äpfel", u"äPFEL", true},
        {u"Ωμέγα", u"ωμέγα", true},
        {u"Москва", u"МОСКВА", true},
        {u"Ёлка", u"ёЛКА", true},  // Ѐ..Џ fold apart from А..Я
        {u"食品カロリ表", u"食品カロリ", false},
        {u"ア", u"ｱ", false},            // kana width is not case
        {u"Table1", u"Table１", false},  // nor is digit width
        {u"×", u"÷", false},             // Latin-1 signs are not letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JetNamesEqual(c.a, c.b), c.equal);
        EXPECT_EQ(JetNamesEqual(c.b, c.a), c.equal);
    }
}

}  // namespace
}  // namespace base
