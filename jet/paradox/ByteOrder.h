// Little-endian loads and stores for the file headers and block headers, and the "flipped
// big-endian" form in which a Paradox record stores its numbers (most significant byte first,
// sign bit inverted, so that the all-zero pattern is blank).
#pragma once

#include <cstdint>
#include <cstring>

namespace jet::paradox {

inline std::uint16_t LoadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint64_t LoadLe64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
inline void StoreLe64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Big-endian unsigned of n bytes (n <= 8).
inline std::uint64_t LoadBe(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}
inline void StoreBe(std::uint8_t* p, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}

// A signed integer of n bytes as a record stores it: two's complement, sign bit flipped,
// big-endian. The all-zero pattern (the most negative value) is blank.
inline void StoreFlippedInt(std::uint8_t* p, std::int64_t v, int n) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
    StoreBe(p, (static_cast<std::uint64_t>(v) ^ sign), n);
}
inline std::int64_t LoadFlippedInt(const std::uint8_t* p, int n) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
    std::uint64_t u = LoadBe(p, n) ^ sign;
    if (n < 8 && (u & sign)) u |= ~((sign << 1) - 1);  // sign-extend
    return static_cast<std::int64_t>(u);
}

// A double as a record stores it: positive values (sign bit clear) get the sign bit set,
// negative values get every bit inverted; then big-endian.
inline void StoreFlippedDouble(std::uint8_t* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    u = (u & (std::uint64_t{1} << 63)) ? ~u : (u | (std::uint64_t{1} << 63));
    StoreBe(p, u, 8);
}
inline double LoadFlippedDouble(const std::uint8_t* p) {
    std::uint64_t u = LoadBe(p, 8);
    u = (u & (std::uint64_t{1} << 63)) ? (u & ~(std::uint64_t{1} << 63)) : ~u;
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

inline bool AllZero(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != 0) return false;
    }
    return true;
}

}  // namespace jet::paradox
