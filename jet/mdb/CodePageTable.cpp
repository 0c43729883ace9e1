// Filling and using the code-page lookup table.
#include "jet/mdb/CodePageTable.h"

#include <string_view>

namespace jet::mdb {

namespace {
// Decodes `bytes` alone; the one UTF-16 unit it stands for, or 0xFFFF.
char16_t One(TextCodec& codec, const char* bytes, std::size_t n) {
    std::u16string out;
    if (!codec.Decode(std::string_view(bytes, n), out).ok() || out.size() != 1) return 0xFFFF;
    return out[0];
}
}  // namespace

const CodePageTable::Row& CodePageTable::Pairs(std::uint8_t lead) {
    if (!pairs_[lead]) {
        auto row = std::make_unique<Row>();
        for (int t = 0; t < 256; ++t) {
            const char two[2] = {static_cast<char>(lead), static_cast<char>(t)};
            (*row)[t] = One(codec_, two, 2);
        }
        pairs_[lead] = std::move(row);
    }
    return *pairs_[lead];
}

bool CodePageTable::Decode(const std::uint8_t* p, std::size_t n, std::u16string& out) {
    if (!singles_ready_) {
        for (int b = 0; b < 256; ++b) {
            const char one[1] = {static_cast<char>(b)};
            single_[b] = One(codec_, one, 1);
        }
        if (codec_.code_page() == 1252) {
            // Windows turns the five bytes that code page 1252 leaves undefined into the C1
            // controls of the same value; the system's converter refuses them.
            for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) single_[b] = static_cast<char16_t>(b);
        }
        singles_ready_ = true;
    }
    out.resize(n);
    std::size_t w = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t b = p[k];
        char16_t c = single_[b];
        if (c == kNone) {
            // Not a character by itself: a lead byte of a two-byte character, or nothing.
            if (k + 1 >= n) return false;
            c = Pairs(b)[p[k + 1]];
            if (c == kNone) return false;
            ++k;
        }
        out[w++] = c;
    }
    out.resize(w);
    return true;
}

}  // namespace jet::mdb
