// FlippedNumbers: the form in which a Paradox record and its index keys store numbers: most
// significant byte first with the sign bit inverted, so that the byte order is the numeric order
// and the all-zero pattern is blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/Coding.h"

namespace jet::paradox {

// A signed integer of n bytes as a record stores it: two's complement, sign bit flipped,
// big-endian. The all-zero pattern (the most negative value) is blank.
inline void StoreFlippedInt(std::uint8_t* p, std::int64_t v, int n) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
    base::StoreBe(p, (static_cast<std::uint64_t>(v) ^ sign), n);
}
inline std::int64_t LoadFlippedInt(const std::uint8_t* p, int n) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
    std::uint64_t u = base::LoadBe(p, n) ^ sign;
    if (n < 8 && (u & sign)) u |= ~((sign << 1) - 1);  // sign-extend
    return static_cast<std::int64_t>(u);
}

// A double as a record stores it: positive values (sign bit clear) get the sign bit set,
// negative values get every bit inverted; then big-endian.
inline void StoreFlippedDouble(std::uint8_t* p, double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    u = (u & (std::uint64_t{1} << 63)) ? ~u : (u | (std::uint64_t{1} << 63));
    base::StoreBe(p, u, 8);
}
inline double LoadFlippedDouble(const std::uint8_t* p) {
    std::uint64_t u = base::LoadBe(p, 8);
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
