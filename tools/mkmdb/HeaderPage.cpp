// HeaderPage: the database definition page.
//
// Plain layout (before masking), as read from databases the engine made:
//   0x00 00 01 00 00, 0x04 "Standard Jet DB\0", 0x14 version (0 = Jet 3, 1 = Jet 4),
//   0x18..0x2F a fixed run of small counters, 0x38 (Jet 3) 01 00, 0x3A (Jet 3) sort order,
//   0x3C code page, 0x3E database key (0: rows are not encrypted), 0x42 password (20 bytes in
//   Jet 3, 40 in Jet 4; Jet 4 stores it XOR the whole days of the creation date, so an empty
//   password reads as that number repeated), 0x6E (Jet 4) sort order, 0x72 (Jet 4) creation date.
// The RC4 mask covers 126 (Jet 3) or 128 (Jet 4) bytes from 0x18.
#include "tools/mkmdb/HeaderPage.h"

#include <cmath>
#include <cstring>

namespace mkmdb {

namespace {
constexpr std::uint8_t kMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
constexpr std::uint8_t kCounters[24] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00,
                                        0x02, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
                                        0x04, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00};
}  // namespace

void MaskHeader(std::uint8_t* data, std::size_t n) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    std::uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<std::uint8_t>(j + s[i] + kMaskKey[i % 4]);
        std::swap(s[i], s[j]);
    }
    std::uint8_t a = 0, b = 0;
    for (std::size_t k = 0; k < n; ++k) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[k] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
    }
}

std::vector<std::uint8_t> EncodeHeaderPage(const JetFormat& f, int code_page, double created) {
    std::vector<std::uint8_t> p(f.page_size, 0);
    p[1] = 0x01;
    std::memcpy(&p[4], "Standard Jet DB", 15);
    p[0x14] = f.jet4() ? 0x01 : 0x00;
    std::memcpy(&p[0x18], kCounters, sizeof kCounters);
    if (f.jet4()) {
        Put16(&p[0x3C], 1252);
        const auto days =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(created)));
        for (int i = 0; i < 40; i += 4) Put32(&p[0x42 + i], days);
        Put32(&p[0x6E], 0x0409);
        std::uint64_t bits;
        std::memcpy(&bits, &created, 8);
        Put64(&p[0x72], bits);
    } else {
        Put16(&p[0x38], 0x0001);
        Put16(&p[0x3A], code_page == 932 ? 0x0411 : 0x0409);
        Put16(&p[0x3C], static_cast<std::uint32_t>(code_page));
    }
    MaskHeader(&p[0x18], f.jet4() ? 128 : 126);
    if (f.jet4()) {
        // Unmasked bytes that follow the masked area in the engine's Jet 4 files.
        const std::uint8_t tail[8] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2E, 0x30, 0x00};
        std::memcpy(&p[0x98], tail, sizeof tail);
    }
    return p;
}

}  // namespace mkmdb
