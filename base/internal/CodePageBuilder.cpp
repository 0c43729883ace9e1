// Building a code page's tables through iconv, and packing them into blocks.
#include "base/internal/CodePageBuilder.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace base {

namespace {

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts the whole input; the number of output bytes, or -1 when any part of it is invalid,
    // incomplete or converted irreversibly.
    int Run(const char* in, size_t n, char* out, size_t room) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        const size_t cap = room;
        size_t r = iconv(cd_, &src, &n, &dst, &room);
        if (r == static_cast<size_t>(-1) || r != 0 || n != 0) return -1;
        if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return -1;
        return static_cast<int>(cap - room);
    }

  private:
    iconv_t cd_;
};

// The one UTF-16 unit that `n` bytes decode into, or -1.
int DecodeOne(Iconv& dec, const char* bytes, size_t n) {
    char out[8];
    if (dec.Run(bytes, n, out, sizeof out) != 2) return -1;
    return static_cast<unsigned char>(out[0]) | static_cast<unsigned char>(out[1]) << 8;
}

// Packs a flat table of 65,536 entries into blocks of 256 behind an index; block 0 is all
// `empty`. False when more than 255 blocks are needed.
bool Pack(const std::vector<std::uint16_t>& flat, std::uint16_t empty,
          std::vector<std::uint8_t>& index, std::vector<std::uint16_t>& blocks) {
    index.assign(256, 0);
    blocks.assign(256, empty);
    for (std::size_t hi = 0; hi < 256; ++hi) {
        const auto first = flat.begin() + static_cast<std::ptrdiff_t>(hi * 256);
        if (std::all_of(first, first + 256, [&](std::uint16_t v) { return v == empty; })) continue;
        const std::size_t n = blocks.size() / 256;
        if (n > 255) return false;
        index[hi] = static_cast<std::uint8_t>(n);
        blocks.insert(blocks.end(), first, first + 256);
    }
    return true;
}

}  // namespace

std::unique_ptr<BuiltCodePage> BuildCodePage(int code_page) {
    if (code_page <= 0) return nullptr;
    const std::string name = "CP" + std::to_string(code_page);
    Iconv enc(name.c_str(), "UTF-16LE");
    Iconv dec("UTF-16LE", name.c_str());
    if (!enc.ok() || !dec.ok()) return nullptr;

    std::vector<std::uint16_t> encoded(65536, CodePageTables::kNotHeld);
    for (std::uint32_t c = 0; c < 65536; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        char out[8];
        const int n = enc.Run(in, 2, out, sizeof out);
        if (n != 1 && n != 2) continue;
        if (DecodeOne(dec, out, static_cast<size_t>(n)) != static_cast<int>(c)) continue;
        const auto b0 = static_cast<unsigned char>(out[0]);
        const std::uint16_t v =
            n == 1 ? b0 : static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(out[1]));
        if (v == CodePageTables::kNotHeld) return nullptr;
        encoded[c] = v;
    }

    auto t = std::make_unique<BuiltCodePage>();
    t->single.assign(256, CodePageTables::kNotHeld);
    std::vector<std::uint16_t> pairs(65536, 0);
    for (int b = 0; b < 256; ++b) {
        const char one[1] = {static_cast<char>(b)};
        const int ch = DecodeOne(dec, one, 1);
        if (ch >= 0) {
            if (ch == CodePageTables::kNotHeld || ch == CodePageTables::kLead) return nullptr;
            t->single[b] = static_cast<std::uint16_t>(ch);
            continue;
        }
        bool lead = false;
        for (int trail = 0; trail < 256; ++trail) {
            const char two[2] = {static_cast<char>(b), static_cast<char>(trail)};
            const int pc = DecodeOne(dec, two, 2);
            if (pc <= 0) continue;
            pairs[static_cast<std::size_t>(b) * 256 + static_cast<std::size_t>(trail)] =
                static_cast<std::uint16_t>(pc);
            lead = true;
        }
        if (lead) t->single[b] = CodePageTables::kLead;
    }

    if (!Pack(encoded, CodePageTables::kNotHeld, t->encode_index, t->encode_blocks) ||
        !Pack(pairs, 0, t->pair_index, t->pair_rows)) {
        return nullptr;
    }
    return t;
}

}  // namespace base
