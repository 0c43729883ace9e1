// TextCodec: strict conversion between UTF-16 and a DOS/Windows code page (932 for Japanese,
// 437, 850, 852, 866, 1250-1258 and the others the C library knows). Nothing is ever replaced:
// a character the code page cannot hold, or bytes that are not valid in it, is an error.
// Codecs are immutable and may be used from several threads at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "base/internal/CodePageTables.h"

namespace base {

class TextCodec {
  public:
    // The codec of a Windows/DOS code page number: one per code page, shared by all its users and
    // kept for the life of the process. kUnsupported when the system has no table for it. The
    // usual code pages' tables are compiled into the program (nothing is built at run time for
    // them); any other is made once, on first use, from the C library's iconv.
    static Result<const TextCodec*> ForCodePage(int code_page);
    TextCodec(const TextCodec&) = delete;
    TextCodec& operator=(const TextCodec&) = delete;

    int code_page() const { return code_page_; }

    // Appends the code-page bytes of `text` to `out`. On a character the code page cannot hold
    // returns kNotRepresentable naming the first such character whole (a surrogate pair is one
    // character; see HeldInstead) and leaves `out` as it was.
    Status Encode(std::u16string_view text, std::string& out) const;
    // Writes the code-page bytes of `text` to out[0 .. cap) and returns how many there are:
    // -1 on a character the code page cannot hold or on U+0000 (which would end the field), -2
    // when the bytes do not fit in cap (out then holds a part of them). For filling fixed-width
    // fields without a scratch string.
    int EncodeInto(std::u16string_view text, std::uint8_t* out, int cap) const;
    // Appends the UTF-16 text of `bytes` to `out`. On bytes not valid in the code page returns
    // kCorrupt and leaves `out` as it was.
    Status Decode(std::string_view bytes, std::u16string& out) const;

    // The character this code page holds where `c`, which it does not hold, is what a Japanese
    // input method types for it: in code page 932 ～ (U+FF5E) for 〜 (U+301C), － (U+FF0D) for
    // − (U+2212), ∥ for ‖, ― for —, ￠ ￡ ￢ ￤ ￥ ￣ for ¢ £ ¬ ¦ ¥ ‾. 0 when there is none. Text
    // is never changed to it: messages name it, so that the user can type it instead.
    char32_t HeldInstead(char32_t c) const;

  private:
    TextCodec(int code_page, const CodePageTables& tables);
    bool Holds(char32_t c) const;
    // kNotRepresentable for the character that starts at text[k].
    Status NotHeld(std::u16string_view text, std::size_t k) const;

    int code_page_;
    CodePageTables t_;
};

// UTF-8 <-> UTF-16 for messages, paths and tests (invalid input becomes U+FFFD: never used on
// table data).
std::string ToUtf8(std::u16string_view s);
std::u16string FromUtf8(std::string_view s);

// The code point that starts at text[k]: a surrogate pair joined into one (c >= 0x10000 says
// that it takes two units), any other unit as it is, a lone surrogate included.
char32_t CodePointAt(std::u16string_view text, std::size_t k);
// Appends code point c (at most U+10FFFF) to out as UTF-16: two units from U+10000 on.
void AppendUtf16(char32_t c, std::u16string& out);
// Appends code point c (at most U+10FFFF) to out as UTF-8.
void AppendUtf8(char32_t c, std::string& out);

}  // namespace base
