// Little-endian loads from a byte buffer. Callers check the bounds; these only assemble bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace jet::mdb {

// Multi-byte values are assembled byte by byte, so the loads work at unaligned addresses and on a
// host of either byte order; 34 12 gives 0x1234. The wider loads are built from the narrower ones.
inline std::uint16_t Load16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Load24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t Load32(const std::uint8_t* p) {
    // The cast comes before the shift because a byte of 0x80 or more, promoted to int, would reach
    // the sign bit.
    return Load24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Load64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Load32(p)) |
           (static_cast<std::uint64_t>(Load32(p + 4)) << 32);
}
inline double LoadDouble(const std::uint8_t* p) {
    const std::uint64_t bits = Load64(p);
    double d;
    // Copying the bits avoids the undefined behaviour of reading an integer through a double
    // pointer.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline float LoadFloat(const std::uint8_t* p) {
    const std::uint32_t bits = Load32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace jet::mdb
