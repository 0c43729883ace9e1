// Calendar arithmetic and strict code-page conversion.
#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/TextCodec.h"

namespace base {
namespace {

// Checks calendar arithmetic and text conversion mainly by going there and back. Dates are turned
// into day numbers and compared both ways, and timestamps and OLE dates are tried on both sides of
// zero, where rounding direction shows. The codec tests take code pages from
// TextCodec::ForCodePage and expect a character to be either converted without loss or refused
// with an error code. Each test builds its own data, so their order does not matter.
TEST(DateTime, CivilDaysRoundTrip) {
    struct Case {
        CivilDate date;
        std::int64_t days;
    } cases[] = {{{1, 1, 1}, 0},
                 {{1899, 12, 30}, kOleEpochDays},
                 {{1, 3, 1}, 59},
                 {{2000, 2, 29}, 730'178},
                 {{9999, 12, 31}, kLastDay}};
    for (const auto& c : cases) {
        EXPECT_EQ(DaysFromCivil(c.date), c.days) << c.date.year;
        CivilDate back = CivilFromDays(c.days);
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
    }
}

// The time part must lie between 0 and kMsPerDay - 1. Plain integer division rounds towards zero
// and would put -1 ms on day 0 with a negative time.
TEST(DateTime, TimestampsSplitIntoTheirDayAndATimeCountedForward) {
    struct Case {
        std::int64_t ms, day, of_day;
    } cases[] = {{0, 0, 0},           {kMsPerDay - 1, 0, kMsPerDay - 1},
                 {kMsPerDay, 1, 0},   {-1, -1, kMsPerDay - 1},
                 {-kMsPerDay, -1, 0}, {-kMsPerDay - 1, -2, kMsPerDay - 1}};
    for (const auto& c : cases) {
        const DayAndTime split = SplitTimestamp(c.ms);
        EXPECT_EQ(split.day, c.day) << c.ms;
        EXPECT_EQ(split.ms, c.of_day) << c.ms;
    }
    // The signs of both operands count: 7 / -2 is -3.5 and floors to -4, while -7 / -2 is 3.5 and
    // floors to 3.
    EXPECT_EQ(FloorDiv(7, -2), -4);
    EXPECT_EQ(FloorDiv(-7, -2), 3);
}

TEST(DateTime, OleDatesBeforeTheEpochKeepTheTimeForward) {
    // -1.25 is 1899-12-29 06:00, not 1899-12-28 18:00.
    const std::int64_t ms = OleDateToTimestampMs(-1.25);
    EXPECT_EQ(ms, (kOleEpochDays - 1) * kMsPerDay + 6 * 3'600'000);
    // Quarters and halves of a day are exact in binary, so comparing the doubles for equality is
    // sound.
    EXPECT_EQ(TimestampMsToOleDate(ms), -1.25);
    EXPECT_EQ(TimestampMsToOleDate(OleDateToTimestampMs(36526.5)), 36526.5);
}

TEST(TextCodec, Cp932IsStrictBothWays) {
    auto codec = TextCodec::ForCodePage(932);
    ASSERT_TRUE(codec.ok()) << codec.status().message();
    std::string bytes;
    ASSERT_TRUE((*codec)->Encode(u"食品\\~①ｱ", bytes).ok());
    EXPECT_EQ(bytes, "\x90\x48\x95\x69\\~\x87\x40\xB1");
    std::u16string back;
    ASSERT_TRUE((*codec)->Decode(bytes, back).ok());
    EXPECT_EQ(back, u"食品\\~①ｱ");

    // A failed Encode must leave the output as it was, even for "aé", where the first character
    // could already have been written.
    std::string untouched = "x";
    // é is not in the code page; ¥ and ‖ would come back as a backslash and "∥" if taken.
    for (std::u16string_view s : {u"a\u00e9", u"\u00a5", u"\u2016"}) {
        EXPECT_EQ((*codec)->Encode(s, untouched).code(), Code::kNotRepresentable);
    }
    EXPECT_EQ(untouched, "x");
    std::u16string u;
    EXPECT_EQ((*codec)->Decode("\x81", u).code(), Code::kCorrupt);  // a lead byte alone
}

TEST(TextCodec, EveryCharacterACodePageHoldsComesBack) {
    for (int cp : {932, 1252, 437}) {
        auto codec = TextCodec::ForCodePage(cp);
        ASSERT_TRUE(codec.ok()) << cp;
        int held = 0;
        // Tries each single UTF-16 unit except NUL; those the code page lacks are skipped.
        for (std::uint32_t c = 1; c < 0x10000; ++c) {
            const std::u16string one(1, static_cast<char16_t>(c));
            std::string bytes;
            if (!(*codec)->Encode(one, bytes).ok()) continue;
            ++held;
            std::u16string back;
            ASSERT_TRUE((*codec)->Decode(bytes, back).ok()) << cp << " U+" << std::hex << c;
            // Duplicates in the table (one character under two codes) still come back as
            // themselves.
            EXPECT_EQ(back, one) << cp << " U+" << std::hex << c;
        }
        // Without a minimum count, a codec that refused every character would pass the loop above.
        EXPECT_GT(held, cp == 932 ? 7000 : 200) << cp;
    }
    EXPECT_EQ(TextCodec::ForCodePage(99999).status().code(), Code::kUnsupported);
}

TEST(TextCodec, EncodesIntoAFieldOnlyWhatFitsWhole) {
    auto codec = TextCodec::ForCodePage(932);
    ASSERT_TRUE(codec.ok());
    std::uint8_t buf[8];
    const std::u16string text = u"食ｱ品a";  // 2 + 1 + 2 + 1 bytes
    std::string want;
    ASSERT_TRUE((*codec)->Encode(text, want).ok());
    // EncodeInto returns the number of bytes written, -2 when the text does not fit and -1 when a
    // character is not in the code page. "食ｱ品" fills five bytes, so a field of five has no room
    // for the final "a".
    EXPECT_EQ((*codec)->EncodeInto(text, buf, 6), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), want);
    EXPECT_EQ((*codec)->EncodeInto(text, buf, 8), 6);
    EXPECT_EQ((*codec)->EncodeInto(text, buf, 5), -2);    // the last byte is missing
    EXPECT_EQ((*codec)->EncodeInto(u"ｱ食", buf, 2), -2);  // half a kanji never goes in
    EXPECT_EQ((*codec)->EncodeInto(u"caf\u00e9", buf, 8), -1);
    EXPECT_EQ((*codec)->EncodeInto(u"", buf, 0), 0);
}

TEST(TextCodec, Utf8Helpers) {
    EXPECT_EQ(ToUtf8(u"食品カロリ表"), "食品カロリ表");
    // The last character takes four bytes in UTF-8 and a surrogate pair in UTF-16.
    EXPECT_EQ(FromUtf8("食品カロリ表 \xF0\x9F\x98\x80"), u"食品カロリ表 \U0001F600");
}

}  // namespace
}  // namespace base
