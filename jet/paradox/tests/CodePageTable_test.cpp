// The conversion tables must answer exactly as the system converter does, character by
// character and byte pair by byte pair, including what each refuses.
#include "jet/paradox/CodePageTable.h"

#include <gtest/gtest.h>

namespace jet::paradox {
namespace {

TEST(CodePageTable, AgreesWithTheConverterOnEveryCharacter) {
    for (int cp : {932, 1252, 437, 850, 866, 1251}) {
        SCOPED_TRACE(cp);
        auto codec = TextCodec::ForCodePage(cp);
        ASSERT_TRUE(codec.ok());
        auto table = CodePageTable::Build(**codec);
        ASSERT_NE(table, nullptr);
        int mismatches = 0;
        for (int unit = 0; unit < 0x10000 && mismatches < 5; ++unit) {
            const char16_t c = static_cast<char16_t>(unit);
            std::string a, b;
            const bool ok_a = (*codec)->Encode(std::u16string_view(&c, 1), a).ok();
            const bool ok_b = table->Encode(std::u16string_view(&c, 1), b);
            if (ok_a != ok_b || a != b) ++mismatches;
        }
        for (int pair = 0; pair < 0x10000 && mismatches < 5; ++pair) {
            const char two[2] = {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
            for (std::size_t n : {std::size_t{1}, std::size_t{2}}) {
                if (n == 1 && (pair & 0xFF) != 0) continue;
                std::u16string a, b;
                const bool ok_a = (*codec)->Decode(std::string_view(two, n), a).ok();
                const bool ok_b = table->Decode(std::string_view(two, n), b);
                if (ok_a != ok_b || a != b) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    // A whole text, and the refusals that matter: a character outside the code page, a lone
    // lead byte.
    auto codec = TextCodec::ForCodePage(932);
    auto table = CodePageTable::Build(**codec);
    std::string out = "keep";
    EXPECT_TRUE(table->Encode(FromUtf8("食品ｱｲｳ\\~①"), out));
    std::u16string back;
    EXPECT_TRUE(table->Decode(std::string_view(out).substr(4), back));
    EXPECT_EQ(back, FromUtf8("食品ｱｲｳ\\~①"));
    out = "keep";
    EXPECT_FALSE(table->Encode(FromUtf8("caf\xc3\xa9"), out));
    EXPECT_EQ(out, "keep");
    EXPECT_FALSE(table->Decode("\x81", back));  // a lead byte without its trail
}

TEST(CodePageTable, EncodesIntoAFieldOnlyWhatFitsWhole) {
    auto codec = TextCodec::ForCodePage(932);
    ASSERT_TRUE(codec.ok());
    auto table = CodePageTable::Build(**codec);
    ASSERT_NE(table, nullptr);
    std::uint8_t buf[8];
    const std::u16string text = FromUtf8("食ｱ品a");  // 2 + 1 + 2 + 1 bytes
    std::string want;
    ASSERT_TRUE(table->Encode(text, want));
    EXPECT_EQ(table->EncodeInto(text, buf, 6), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), want);
    EXPECT_EQ(table->EncodeInto(text, buf, 8), 6);
    EXPECT_EQ(table->EncodeInto(text, buf, 5), -2);             // the last byte is missing
    EXPECT_EQ(table->EncodeInto(FromUtf8("ｱ食"), buf, 2), -2);  // half a kanji never goes in
    EXPECT_EQ(table->EncodeInto(FromUtf8("caf\xc3\xa9"), buf, 8), -1);
    EXPECT_EQ(table->EncodeInto(std::u16string(u"a\0b", 3), buf, 8), -1);
    EXPECT_EQ(table->EncodeInto(u"", buf, 0), 0);
}

}  // namespace
}  // namespace jet::paradox
