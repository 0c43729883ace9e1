// Result's refusal of an ok Status, calendar arithmetic, and strict code-page conversion with the
// code pages checked mapping by mapping against the C library's iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <sstream>

#include "base/DateTime.h"
#include "base/Status.h"
#include "base/TextCodec.h"
#include "base/internal/CodePageTables.h"

namespace base {
namespace {

// A success without a value is a fault of the code that returned it: debug builds stop on it,
// release builds report it as an internal error rather than hand out a missing value.
TEST(Result, RefusesAnOkStatus) {
    auto make = [] { return Result<int>(Status::Ok()); };
#ifdef NDEBUG
    Result<int> r = make();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.status().code(), Code::kInternal);
#else
    EXPECT_DEATH((void)make(), "ok Status");
#endif
}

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
    EXPECT_EQ(FloorDiv(7, -2), -4);
    EXPECT_EQ(FloorDiv(-7, -2), 3);
}

TEST(DateTime, OleDatesBeforeTheEpochKeepTheTimeForward) {
    // -1.25 is 1899-12-29 06:00, not 1899-12-28 18:00.
    const std::int64_t ms = OleDateToTimestampMs(-1.25);
    EXPECT_EQ(ms, (kOleEpochDays - 1) * kMsPerDay + 6 * 3'600'000);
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

    std::string untouched = "x";
    // é is not in the code page; ¥ and ‖ would come back as a backslash and "∥" if taken.
    for (std::u16string_view s : {u"a\u00e9", u"\u00a5", u"\u2016"}) {
        EXPECT_EQ((*codec)->Encode(s, untouched).code(), Code::kNotRepresentable);
    }
    EXPECT_EQ(untouched, "x");
    std::u16string u;
    EXPECT_EQ((*codec)->Decode("\x81", u).code(), Code::kCorrupt);  // a lead byte alone
}

// A refusal names the character whole, and for a character that Japanese input methods type
// where code page 932 has another code point, the one the code page has; the text is refused
// all the same, never changed into it.
TEST(TextCodec, ARefusalNamesTheCharacterAndTheOneTheCodePageHas) {
    auto codec = TextCodec::ForCodePage(932);
    ASSERT_TRUE(codec.ok()) << codec.status().message();
    const std::u16string half_a_pair = {u'a', static_cast<char16_t>(0xD83D)};
    const struct {
        std::u16string_view text;
        const char* message;
    } cases[] = {
        {u"x😀y", "文字「😀」(U+1F600) はコードページ 932 で表せません"},
        {u"𠮷", "文字「𠮷」(U+20BB7) はコードページ 932 で表せません"},
        {u"café", "文字「é」(U+00E9) はコードページ 932 で表せません"},
        {half_a_pair, "文字「\uFFFD」(U+D83D) はコードページ 932 で表せません"},
        {u"10〜20",
         "文字「〜」(U+301C) はコードページ 932 で表せません (コードページ 932 にあるのは「～」"
         "(U+FF5E) です)"},
        {u"−5",
         "文字「−」(U+2212) はコードページ 932 で表せません (コードページ 932 にあるのは「－」"
         "(U+FF0D) です)"},
        {u"‖",
         "文字「‖」(U+2016) はコードページ 932 で表せません (コードページ 932 にあるのは「∥」"
         "(U+2225) です)"},
        {u"—",
         "文字「—」(U+2014) はコードページ 932 で表せません (コードページ 932 にあるのは「―」"
         "(U+2015) です)"},
        {u"¥100",
         "文字「¥」(U+00A5) はコードページ 932 で表せません (コードページ 932 にあるのは「￥」"
         "(U+FFE5) です)"},
    };
    for (const auto& c : cases) {
        std::string out = "kept";
        const Status s = (*codec)->Encode(c.text, out);
        EXPECT_EQ(s.code(), Code::kNotRepresentable);
        EXPECT_EQ(s.message(), c.message);
        EXPECT_EQ(out, "kept");
    }
    // Every pair: the typed character is refused, the one named instead is held.
    for (char32_t typed :
         {0x301C, 0x2212, 0x2016, 0x2014, 0x00A2, 0x00A3, 0x00AC, 0x00A6, 0x00A5, 0x203E}) {
        const char32_t held = (*codec)->HeldInstead(typed);
        ASSERT_NE(held, 0u) << std::hex << static_cast<unsigned>(typed);
        std::string out;
        EXPECT_FALSE((*codec)->Encode(std::u16string(1, static_cast<char16_t>(typed)), out).ok());
        EXPECT_TRUE((*codec)->Encode(std::u16string(1, static_cast<char16_t>(held)), out).ok());
    }
    EXPECT_EQ((*codec)->HeldInstead(U'😀'), 0u);
    EXPECT_EQ((*codec)->HeldInstead(U'～'), 0u);  // held itself
}

TEST(TextCodec, EveryCharacterACodePageHoldsComesBack) {
    for (int cp : {932, 1252, 437}) {
        auto codec = TextCodec::ForCodePage(cp);
        ASSERT_TRUE(codec.ok()) << cp;
        int held = 0;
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
    EXPECT_EQ((*codec)->EncodeInto(text, buf, 6), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), want);
    EXPECT_EQ((*codec)->EncodeInto(text, buf, 8), 6);
    EXPECT_EQ((*codec)->EncodeInto(text, buf, 5), -2);    // the last byte is missing
    EXPECT_EQ((*codec)->EncodeInto(u"ｱ食", buf, 2), -2);  // half a kanji never goes in
    EXPECT_EQ((*codec)->EncodeInto(u"caf\u00e9", buf, 8), -1);
    EXPECT_EQ((*codec)->EncodeInto(std::u16string_view(u"a\0b", 3), buf, 8), -1);  // ends a field
    EXPECT_EQ((*codec)->EncodeInto(u"", buf, 0), 0);
}

// iconv, called directly: the bytes of one character, or of two, in the code page.
class Oracle {
  public:
    explicit Oracle(int cp)
        : enc_(iconv_open(("CP" + std::to_string(cp)).c_str(), "UTF-16LE")),
          dec_(iconv_open("UTF-16LE", ("CP" + std::to_string(cp)).c_str())) {}
    ~Oracle() {
        iconv_close(enc_);
        iconv_close(dec_);
    }
    bool ok() const { return enc_ != kBad && dec_ != kBad; }
    // The bytes a code unit is held as: iconv's, when they decode back to the same unit.
    std::string Encode(char16_t c) {
        const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        std::string bytes = Run(enc_, std::string_view(in, 2));
        if (bytes.empty() || bytes.size() > 2 || (c >= 0xD800 && c < 0xE000)) return "";
        return Decode(bytes) == std::u16string(1, c) ? bytes : "";
    }
    std::u16string Decode(std::string_view bytes) {
        std::string out = Run(dec_, bytes);
        std::u16string u;
        for (std::size_t k = 0; k + 1 < out.size(); k += 2)
            u.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[k]) |
                                              static_cast<unsigned char>(out[k + 1]) << 8));
        return u;
    }

  private:
    static inline const iconv_t kBad = reinterpret_cast<iconv_t>(-1);
    // The whole conversion, or nothing when any part of it fails.
    static std::string Run(iconv_t cd, std::string_view in) {
        char out[16];
        char* src = const_cast<char*>(in.data());
        char* dst = out;
        std::size_t n = in.size(), room = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &src, &n, &dst, &room) != 0 || n != 0 ||
            iconv(cd, nullptr, nullptr, &dst, &room) == static_cast<std::size_t>(-1))
            return "";
        return std::string(out, dst);
    }
    iconv_t enc_, dec_;
};

// Every mapping of every code page compiled in, both ways, is iconv's; so is a code page made
// at run time (856 is not compiled in). Each code page has one codec.
TEST(TextCodec, EveryMappingIsTheCLibrarys) {
    std::vector<int> pages;
    std::istringstream list(J2P_BUILT_IN_CODE_PAGES);
    for (int cp; list >> cp;) {
        EXPECT_NE(BuiltInCodePage(cp), nullptr) << cp;
        pages.push_back(cp);
    }
    EXPECT_EQ(BuiltInCodePage(856), nullptr);
    pages.push_back(856);
    for (int cp : pages) {
        SCOPED_TRACE("code page " + std::to_string(cp));
        Oracle oracle(cp);
        ASSERT_TRUE(oracle.ok());
        auto codec = TextCodec::ForCodePage(cp);
        ASSERT_TRUE(codec.ok()) << codec.status().message();
        EXPECT_EQ(*TextCodec::ForCodePage(cp), *codec);
        const TextCodec& c = **codec;
        int mismatches = 0;
        for (std::uint32_t u = 0; u < 0x10000 && mismatches < 5; ++u) {
            const char16_t ch = static_cast<char16_t>(u);
            const std::string want = oracle.Encode(ch);
            std::string got;
            const bool held = c.Encode(std::u16string_view(&ch, 1), got).ok();
            if (held != !want.empty() || got != want) {
                ADD_FAILURE() << "U+" << std::hex << u << " encodes differently";
                ++mismatches;
            }
        }
        for (int b = 0; b < 256 && mismatches < 5; ++b) {
            const char one[1] = {static_cast<char>(b)};
            std::u16string want = oracle.Decode(std::string_view(one, 1)), got;
            const bool ok = c.Decode(std::string_view(one, 1), got).ok();
            if (want.size() == 1) {
                if (!ok || got != want) ADD_FAILURE() << "byte " << b << " decodes differently";
                continue;
            }
            EXPECT_FALSE(ok) << "byte " << b << " alone";
            // Not a character alone: with each second byte, a character or nothing.
            for (int t = 0; t < 256; ++t) {
                const char two[2] = {static_cast<char>(b), static_cast<char>(t)};
                want = oracle.Decode(std::string_view(two, 2));
                got.clear();
                const bool pair_ok = c.Decode(std::string_view(two, 2), got).ok();
                const bool one_char = want.size() == 1 && want[0] != 0;
                if (pair_ok != one_char || (one_char && got != want)) {
                    ADD_FAILURE() << "bytes " << b << " " << t << " decode differently";
                    if (++mismatches >= 5) break;
                }
            }
        }
    }
}

TEST(TextCodec, Utf8Helpers) {
    EXPECT_EQ(ToUtf8(u"食品カロリ表"), "食品カロリ表");
    EXPECT_EQ(FromUtf8("食品カロリ表 \xF0\x9F\x98\x80"), u"食品カロリ表 \U0001F600");
}

}  // namespace
}  // namespace base
