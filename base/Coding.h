// Coding: fixed-width integers and IEEE numbers as byte sequences, least significant byte first
// (the order of every header and pointer in both file formats), and unsigned integers of a few
// bytes most significant byte first. Callers check the bounds; these only assemble and split
// bytes. The char overloads serve buffers held in std::string.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace base {

inline std::uint16_t LoadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadLe24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return LoadLe24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t LoadLe64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(LoadLe32(p)) |
           (static_cast<std::uint64_t>(LoadLe32(p + 4)) << 32);
}
inline float LoadLeFloat(const std::uint8_t* p) {
    const std::uint32_t bits = LoadLe32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline double LoadLeDouble(const std::uint8_t* p) {
    const std::uint64_t bits = LoadLe64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreLe64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The unsigned integer of the n bytes (n <= 8) at p, most significant first, and its store.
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

// The same stores appended to a growing buffer.
inline void AppendLe16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
}
inline void AppendLe32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
inline void AppendLe64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

inline const std::uint8_t* AsBytes(const char* p) {
    return reinterpret_cast<const std::uint8_t*>(p);
}
inline std::uint8_t* AsBytes(char* p) { return reinterpret_cast<std::uint8_t*>(p); }

inline std::uint16_t LoadLe16(const char* p) { return LoadLe16(AsBytes(p)); }
inline std::uint32_t LoadLe32(const char* p) { return LoadLe32(AsBytes(p)); }
inline std::uint64_t LoadLe64(const char* p) { return LoadLe64(AsBytes(p)); }
inline void StoreLe16(char* p, std::uint16_t v) { StoreLe16(AsBytes(p), v); }
inline void StoreLe32(char* p, std::uint32_t v) { StoreLe32(AsBytes(p), v); }
inline void StoreLe64(char* p, std::uint64_t v) { StoreLe64(AsBytes(p), v); }

}  // namespace base
