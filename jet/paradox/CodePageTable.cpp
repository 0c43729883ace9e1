// Building and using the conversion tables.
#include "jet/paradox/CodePageTable.h"

namespace jet::paradox {

// Asks the codec about each byte, byte pair and UTF-16 unit once, then converts text by array
// lookups alone. Build returns null as soon as an answer does not fit the arrays: a byte or pair
// that decodes to more than one unit, or a unit that encodes to something other than one nonzero
// byte or a pair with a lead of 0x80 or more. Encode and EncodeInto then read encode_, while
// Decode reads single_ and goes on to pair_ when a byte is marked kLead. The finished table is not
// changed by these calls.
std::unique_ptr<CodePageTable> CodePageTable::Build(TextCodec& codec) {
    // Vietnamese (1258) composes characters across neighbours; a table would answer differently.
    if (codec.code_page() == 1258) return nullptr;
    auto t = std::unique_ptr<CodePageTable>(new CodePageTable());
    t->single_.assign(256, kNone);
    t->single_[0] = 0;  // NUL converts to NUL both ways, as the converter does
    t->pair_.assign(65536, kNone);
    t->encode_.assign(65536, 0);
    std::u16string u;
    std::string b;
    bool has_lead = false;
    for (int byte = 1; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        u.clear();
        if (codec.Decode(std::string_view(&c, 1), u).ok()) {
            if (u.size() != 1) return nullptr;
            t->single_[byte] = u[0];
            continue;
        }
        // A byte the codec refuses alone may still start a pair. It becomes a lead if at least one
        // trail decodes with it; otherwise its entry stays kNone.
        bool lead = false;
        for (int trail = 1; trail < 256; ++trail) {
            const char two[2] = {c, static_cast<char>(trail)};
            u.clear();
            if (!codec.Decode(std::string_view(two, 2), u).ok()) continue;
            if (u.size() != 1) return nullptr;
            t->pair_[(byte << 8) | trail] = u[0];
            lead = true;
        }
        if (lead) {
            t->single_[byte] = kLead;
            has_lead = true;
        } else {
            for (int trail = 0; trail < 256; ++trail) t->pair_[(byte << 8) | trail] = kNone;
        }
    }
    for (int unit = 1; unit < 65536; ++unit) {
        if (unit >= 0xD800 && unit < 0xE000) continue;  // surrogates: never in these code pages
        const char16_t ch = static_cast<char16_t>(unit);
        b.clear();
        if (!codec.Encode(std::u16string_view(&ch, 1), b).ok()) continue;
        if (b.size() == 1 && b[0] != 0) {
            t->encode_[unit] = static_cast<unsigned char>(b[0]);
        } else if (b.size() == 2 && has_lead && static_cast<unsigned char>(b[0]) >= 0x80) {
            t->encode_[unit] = static_cast<std::uint16_t>((static_cast<unsigned char>(b[0]) << 8) |
                                                          static_cast<unsigned char>(b[1]));
        } else {
            return nullptr;  // a shape the table cannot hold
        }
    }
    return t;
}

bool CodePageTable::Encode(std::u16string_view text, std::string& out) const {
    const std::size_t start = out.size();
    for (char16_t c : text) {
        const std::uint16_t e = encode_[c];
        // Tested before e == 0, since encode_[0] is 0 too and a NUL would otherwise be taken for a
        // character with no encoding.
        if (c == 0) {
            out.push_back('\0');
            continue;
        }
        if (e == 0) {
            // Drops what this call appended, and keeps what the caller had in out before.
            out.resize(start);
            return false;
        }
        if (e < 0x100) {
            out.push_back(static_cast<char>(e));
        } else {
            out.push_back(static_cast<char>(e >> 8));
            out.push_back(static_cast<char>(e & 0xFF));
        }
    }
    return true;
}

int CodePageTable::EncodeInto(std::u16string_view text, std::uint8_t* out, int cap) const {
    int n = 0;
    for (char16_t c : text) {
        const std::uint16_t e = encode_[c];
        if (e == 0) return -1;  // also NUL, which encodes to nothing here
        if (e < 0x100) {
            if (n >= cap) return -2;
            out[n++] = static_cast<std::uint8_t>(e);
        } else {
            // A pair is written whole or not at all: with one byte of room left, the call returns
            // -2 without storing a lone lead.
            if (n + 2 > cap) return -2;
            out[n++] = static_cast<std::uint8_t>(e >> 8);
            out[n++] = static_cast<std::uint8_t>(e & 0xFF);
        }
    }
    return n;
}

bool CodePageTable::Decode(std::string_view bytes, std::u16string& out) const {
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::uint16_t u = single_[b];
        if (u == kLead) {
            // A lead as the last byte has no trail to read, so the input is refused. Otherwise ++i
            // consumes the trail, which keeps the loop from decoding it again as a character.
            if (i + 1 >= bytes.size())
                u = kNone;
            else
                u = pair_[(b << 8) | static_cast<unsigned char>(bytes[++i])];
        }
        if (u == kNone) {
            out.resize(start);
            return false;
        }
        out.push_back(static_cast<char16_t>(u));
    }
    return true;
}

}  // namespace jet::paradox
