// The packed byte form of Values, one value at a time and a row at a time.
#include "base/PackedValues.h"

#include <cstdint>
#include <cstring>

namespace base {

namespace {

constexpr std::size_t kMaxVarint = 10;

unsigned char* PutVarint(unsigned char* out, std::uint64_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<unsigned char>(v);
    return out;
}

std::uint64_t GetVarint(const unsigned char*& p) {
    std::uint64_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= std::uint64_t{*p++ & 0x7Fu} << shift;
        shift += 7;
    }
    v |= std::uint64_t{*p++} << shift;
    return v;
}

// Small magnitudes of either sign take few varint bytes: -1 is 1, 1 is 2.
std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// At least PackedBound(v), whatever v's type.
std::size_t QuickBound(const Value& v) {
    return 1 + 18 + kMaxVarint + v.text.size() * 2 + v.bytes.size();
}

[[gnu::always_inline]] inline unsigned char* Put(unsigned char* out, const Value& v) {
    *out++ = static_cast<unsigned char>(v.type);
    switch (v.type) {
        case ValueType::kNull:
            break;
        case ValueType::kBool:
            *out++ = v.i ? 1 : 0;
            break;
        case ValueType::kInt:
        case ValueType::kCurrency:
        case ValueType::kDate:
        case ValueType::kTime:
        case ValueType::kTimestamp:
            out = PutVarint(out, ZigZag(v.i));
            break;
        case ValueType::kDouble:
            std::memcpy(out, &v.d, 8);
            out += 8;
            break;
        case ValueType::kDecimal:
            std::memcpy(out, &v.dec.mantissa, 16);
            out[16] = v.dec.scale;
            out[17] = v.dec.negative ? 1 : 0;
            out += 18;
            break;
        case ValueType::kText: {
            const std::size_t n = v.text.size();
            out = PutVarint(out, n);
            // Moved a unit at a time: most texts are a few characters, for which this loop (which
            // the compiler widens) beats a call that first sorts out the size.
            const char16_t* src = v.text.data();
            for (std::size_t k = 0; k < n; ++k) std::memcpy(out + 2 * k, src + k, 2);
            out += 2 * n;
            break;
        }
        case ValueType::kBytes:
        case ValueType::kGuid: {
            out = PutVarint(out, v.bytes.size());
            const std::size_t n = v.bytes.size();
            if (n) std::memcpy(out, v.bytes.data(), n);
            out += n;
            break;
        }
    }
    return out;
}

}  // namespace

std::size_t PackedBound(const Value& v) {
    switch (v.type) {
        case ValueType::kText:
            return 1 + kMaxVarint + v.text.size() * 2;
        case ValueType::kBytes:
        case ValueType::kGuid:
            return 1 + kMaxVarint + v.bytes.size();
        default:
            return 1 + 18;  // a tag and at most a decimal's 18 bytes
    }
}

unsigned char* PackValue(unsigned char* out, const Value& v) { return Put(out, v); }

unsigned char* PackValues(unsigned char* out, const unsigned char* limit, const Value* values,
                          std::size_t n) {
    // One pass, each value checked for room as it comes against a bound that needs no look at
    // its type: the most a tag, a length and any payload take, its text and bytes counted
    // whatever the type (a reused Value may keep a stale buffer; that only makes the bound
    // larger).
    for (std::size_t c = 0; c < n; ++c) {
        const Value& v = values[c];
        if (static_cast<std::size_t>(limit - out) < QuickBound(v)) return nullptr;
        out = Put(out, v);
    }
    return out;
}

const unsigned char* UnpackValue(const unsigned char* p, Value* v) {
    const auto type = static_cast<ValueType>(*p++);
    // Stepping over a value reads its lengths alone; the scalars land in a scratch Value.
    Value scratch;
    Value& out = v ? *v : scratch;
    out.type = type;
    switch (type) {
        case ValueType::kNull:
            break;
        case ValueType::kBool:
            out.i = *p++;
            break;
        case ValueType::kInt:
        case ValueType::kCurrency:
        case ValueType::kDate:
        case ValueType::kTime:
        case ValueType::kTimestamp:
            out.i = UnZigZag(GetVarint(p));
            break;
        case ValueType::kDouble:
            if (v) std::memcpy(&out.d, p, 8);
            p += 8;
            break;
        case ValueType::kDecimal:
            if (v) {
                std::memcpy(&out.dec.mantissa, p, 16);
                out.dec.scale = p[16];
                out.dec.negative = p[17] != 0;
            }
            p += 18;
            break;
        case ValueType::kText: {
            const std::size_t n = GetVarint(p);
            if (v) {
                out.text.resize(n);
                if (n) std::memcpy(out.text.data(), p, n * 2);
            }
            p += n * 2;
            break;
        }
        case ValueType::kBytes:
        case ValueType::kGuid: {
            const std::size_t n = GetVarint(p);
            if (v) out.bytes.assign(reinterpret_cast<const char*>(p), n);
            p += n;
            break;
        }
    }
    return p;
}

void PackRow(const std::vector<Value>& row, std::string& out) {
    std::size_t bound = 0;
    for (const Value& v : row) bound += PackedBound(v);
    const std::size_t start = out.size();
    out.resize(start + bound);
    auto* const begin = reinterpret_cast<unsigned char*>(out.data() + start);
    unsigned char* p = begin;
    for (const Value& v : row) p = PackValue(p, v);
    out.resize(start + static_cast<std::size_t>(p - begin));
}

const char* UnpackRow(const char* p, std::size_t columns, std::vector<Value>& row) {
    row.resize(columns);
    auto* at = reinterpret_cast<const unsigned char*>(p);
    for (Value& v : row) at = UnpackValue(at, &v);
    return reinterpret_cast<const char*>(at);
}

}  // namespace base
