// CodePageBuilder: a code page's lookup tables made from the C library's iconv, one character at
// a time. The build runs it for the code pages compiled into the program (codepages/), and
// TextCodec at run time only for a code page that is not among them.
//
// What counts, for every code page: a UTF-16 code unit is held when iconv encodes it into one or
// two bytes that decode back to the same unit (the C library maps some characters a code page
// lacks to a look-alike without saying so: "¥" to a backslash, "‖" to "∥"); surrogates never
// are. A byte decodes alone when iconv turns it into one code unit; a byte that does not is the
// lead byte of the two-byte characters iconv decodes it into with a second byte (never to U+0000).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/internal/CodePageTables.h"

namespace base {

struct BuiltCodePage {
    std::vector<std::uint8_t> encode_index;    // 256
    std::vector<std::uint16_t> encode_blocks;  // 256 per block
    std::vector<std::uint16_t> single;         // 256
    std::vector<std::uint8_t> pair_index;      // 256
    std::vector<std::uint16_t> pair_rows;      // 256 per row

    // Views of the vectors above, valid while this lives unchanged.
    CodePageTables tables() const {
        return {encode_index.data(), encode_blocks.data(), single.data(), pair_index.data(),
                pair_rows.data()};
    }
};

// The tables of code page `code_page` ("CP" followed by the number, for iconv); null when the C
// library does not know it, or when it does not fit the packed form.
std::unique_ptr<BuiltCodePage> BuildCodePage(int code_page);

}  // namespace base
