// The RC4 key schedule and key stream.
#include "jet/mdb/internal/Rc4.h"

#include <array>
#include <utility>

namespace jet::mdb {

void Rc4Apply(const std::uint8_t* key, std::size_t key_len, std::uint8_t* data, std::size_t n) {
    std::array<std::uint8_t, 256> s;
    for (int k = 0; k < 256; ++k) s[k] = static_cast<std::uint8_t>(k);
    std::uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        j = static_cast<std::uint8_t>(j + s[k] + key[k % key_len]);
        std::swap(s[k], s[j]);
    }
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    for (std::size_t k = 0; k < n; ++k) {
        a = static_cast<std::uint8_t>(a + 1);
        b = static_cast<std::uint8_t>(b + s[a]);
        std::swap(s[a], s[b]);
        data[k] ^= s[static_cast<std::uint8_t>(s[a] + s[b])];
    }
}

}  // namespace jet::mdb
