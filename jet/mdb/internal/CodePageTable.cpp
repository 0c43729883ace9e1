// Filling and using the code-page lookup table.
#include "jet/mdb/internal/CodePageTable.h"

#include <string_view>

namespace jet::mdb {
using base::TextCodec;

namespace {
// Decodes `bytes` alone; the one UTF-16 unit it stands for, or 0xFFFF.
char16_t One(const TextCodec& codec, const char* bytes, std::size_t n) {
    std::u16string out;
    if (!codec.Decode(std::string_view(bytes, n), out).ok() || out.size() != 1) return 0xFFFF;
    return out[0];
}

// Single bytes that Windows decodes although the system's converter refuses them: in code page
// 1252 the five it leaves undefined become the C1 controls of the same value; in code page 932,
// 0x80 is U+0080 and 0xA0, 0xFD, 0xFE, 0xFF are U+F8F0 to U+F8F3.
char16_t WindowsOnly(int code_page, std::uint8_t b) {
    if (code_page == 1252 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) {
        return b;
    }
    if (code_page == 932) {
        if (b == 0x80) return 0x0080;
        if (b == 0xA0) return 0xF8F0;
        if (b >= 0xFD) return static_cast<char16_t>(0xF8F1 + (b - 0xFD));
    }
    return 0xFFFF;
}
}  // namespace

CodePageTable::CodePageTable(const TextCodec& codec) : codec_(codec) {
    // ASCII is the same in every code page the codec accepts.
    for (int b = 0; b < 256; ++b) single_[b] = b < 0x80 ? static_cast<char16_t>(b) : kUnknown;
}

char16_t CodePageTable::Single(std::uint8_t b) {
    if (single_[b] == kUnknown) {
        const char one[1] = {static_cast<char>(b)};
        single_[b] = One(codec_, one, 1);
        if (single_[b] == kNone) single_[b] = WindowsOnly(codec_.code_page(), b);
    }
    return single_[b];
}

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
    out.resize(n);
    std::size_t w = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t b = p[k];
        char16_t c = single_[b];
        if (c == kUnknown) c = Single(b);
        if (c == kNone) {
            // Not a character by itself: a lead byte of a two-byte character, or nothing.
            if (k + 1 >= n) return false;
            const Row* row = pairs_[b].get();
            c = (row != nullptr ? *row : Pairs(b))[p[k + 1]];
            if (c == kNone) return false;
            ++k;
        }
        out[w++] = c;
    }
    out.resize(w);
    return true;
}

}  // namespace jet::mdb
