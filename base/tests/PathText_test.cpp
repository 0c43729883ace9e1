// Paths through UTF-16 text and back, and as messages show them.
#include "base/PathText.h"

#include <gtest/gtest.h>

#include "base/TextCodec.h"
#include "base/ValueText.h"

namespace base {
namespace {

TEST(PathTextTest, EveryByteAndEveryPairOfBytesComesBackUnchanged) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::u16string text = PathToText(one);
        ASSERT_EQ(PathFromText(text), one) << b;
        // A byte outside UTF-8 is its lone surrogate; the others are themselves.
        ASSERT_EQ(text, std::u16string(1, static_cast<char16_t>(b < 0x80 ? b : 0xDC00 + b))) << b;
        for (int c = 0; c < 256; ++c) {
            const std::string two = "/a" + one + static_cast<char>(c);
            ASSERT_EQ(PathFromText(PathToText(two)), two) << b << " " << c;
        }
    }
}

TEST(PathTextTest, OnlyValidUtf8IsDecoded) {
    struct Case {
        const char* bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"/tmp/テスト/😀", u"/tmp/テスト/😀"},
        {"\xC0\x80", u"\xDCC0\xDC80"},                      // overlong
        {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // past U+10FFFF
        {"\xE3\x81", u"\xDCE3\xDC81"},                      // cut short
        {"\x83\x65\x83\x58", u"\xDC83\x65\xDC83\x58"},      // Shift_JIS テス
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathToText(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(PathFromText(c.text), c.bytes) << c.bytes;
    }
    // Ordinary paths and texts are what the UTF-8 conversions make of them.
    const std::string plain = "/home/利用者/データ 😀/ParaTest.DB";
    EXPECT_EQ(PathToText(plain), FromUtf8(plain));
    EXPECT_EQ(PathFromText(FromUtf8(plain)), plain);
    // A lone surrogate that no path's text holds is not a byte.
    EXPECT_EQ(PathFromText(u"a\xD800"
                           "b\xDC41"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
}

TEST(PathTextTest, MessagesShowEachPartAsUtf8OrCodePage932OrEscapes) {
    struct Case {
        const char* path;
        const char* shown;
    };
    const Case cases[] = {
        {"/tmp/テスト/bin", "/tmp/テスト/bin"},
        {"/tmp/\x83\x65\x83\x58\x83\x67/bin/../Data", "/tmp/テスト/bin/../Data"},
        {"\x95\x5C/\xE8\xA1\xA8", "表/表"},       // a Shift_JIS part beside a UTF-8 one
        {"/a/\xFF\xFE", "/a/\\xFF\\xFE"},         // neither
        {"/a/\xC3\xA9\xFF", "/a/\xC3\xA9\\xFF"},  // é and a stray byte
    };
    for (const Case& c : cases) EXPECT_EQ(ShownPath(c.path), c.shown) << c.path;
    EXPECT_EQ(Quoted(std::string_view("/tmp/\x83\x65\x83\x58\x83\x67")), "「/tmp/テスト」");
}

TEST(PathTextTest, ValuesAreNotMapped) {
    // The text of a path is never a value: its lone surrogates are refused by the code page.
    auto cp932 = TextCodec::ForCodePage(932);
    ASSERT_TRUE(cp932.ok());
    std::string out;
    EXPECT_FALSE((*cp932)->Encode(PathToText("\x83\x65"), out).ok());
}

}  // namespace
}  // namespace base
