// CodePageTables: the lookup tables of one code page, as TextCodec uses them, in a packed form
// that can be compiled into the program (see codepages/) or filled at run time from the C
// library's iconv (CodePageBuilder). Nothing but TextCodec and its builders use this header.
//
// Each table comes in blocks of 256 entries behind a 256-entry index of block numbers, so that
// the ranges a code page does not touch cost nothing; block 0 of each table is the block of a
// range that holds nothing.
#pragma once

#include <cstdint>

namespace base {

struct CodePageTables {
    // Encoding, for each UTF-16 code unit c: encode_blocks[encode_index[c >> 8] * 256 + (c & 0xFF)]
    // is kNotHeld, a single byte (<= 0xFF), or two bytes (lead << 8 | trail, lead >= 0x81).
    const std::uint8_t* encode_index;
    const std::uint16_t* encode_blocks;
    // Decoding: single[b] is the character of byte b alone, kNotHeld, or kLead for the first byte
    // of a two-byte character, whose character is pair_rows[pair_index[b] * 256 + trail] (0 when
    // the pair is no character).
    const std::uint16_t* single;
    const std::uint8_t* pair_index;
    const std::uint16_t* pair_rows;

    // No code page has 0xFF 0xFF as a character, nor decodes a byte to U+FFFE or U+FFFF.
    static constexpr std::uint16_t kNotHeld = 0xFFFF;
    static constexpr std::uint16_t kLead = 0xFFFE;

    std::uint16_t Encoded(char16_t c) const {
        return encode_blocks[std::size_t{encode_index[c >> 8]} << 8 | (c & 0xFF)];
    }
    std::uint16_t Pair(std::uint8_t lead, std::uint8_t trail) const {
        return pair_rows[std::size_t{pair_index[lead]} << 8 | trail];
    }
};

// The tables compiled into the program for `code_page`; null when it is not one of them.
const CodePageTables* BuiltInCodePage(int code_page);

}  // namespace base
