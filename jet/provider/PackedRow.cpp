// The byte form of a packed row: per Value a type byte, then its payload (8 bytes for integers
// and doubles, 18 for a decimal, a 4-byte length and the data for text and bytes).
#include "jet/provider/PackedRow.h"

#include <cstdint>
#include <cstring>

namespace jet {

namespace {

// Writes each Value as a type byte and only the payload that type needs, and reads it back by
// switching on the same byte, so PackRow and UnpackRow must change together, case by case. Numbers
// are copied in the machine's own byte order and without alignment, which suits passing rows
// within one process. The buffer records neither a column count nor an end; whoever unpacks must
// know both.
void Put(std::string& out, const void* p, std::size_t n) {
    out.append(static_cast<const char*>(p), n);
}

template <typename T>
const char* Get(const char* p, T& v) {
    // A payload can start at any offset, so it is copied out; reading it through a cast pointer
    // could be misaligned.
    std::memcpy(&v, p, sizeof v);
    return p + sizeof v;
}

}  // namespace

void PackRow(const std::vector<Value>& row, std::string& out) {
    for (const Value& v : row) {
        out.push_back(static_cast<char>(v.type));
        switch (v.type) {
            case ValueType::kNull:
                break;
            case ValueType::kBool:
            case ValueType::kInt:
            case ValueType::kCurrency:
            case ValueType::kDate:
            case ValueType::kTime:
            case ValueType::kTimestamp:
                Put(out, &v.i, sizeof v.i);
                break;
            case ValueType::kDouble:
                Put(out, &v.d, sizeof v.d);
                break;
            case ValueType::kDecimal:
                // The fields go in one by one, so padding inside the struct never reaches the
                // buffer.
                Put(out, &v.dec.mantissa, sizeof v.dec.mantissa);
                out.push_back(static_cast<char>(v.dec.scale));
                out.push_back(v.dec.negative ? 1 : 0);
                break;
            case ValueType::kText: {
                // The length counts two-byte units, not bytes: "ab" stores 2 and then 4 bytes, 9
                // in all with the type byte and the length.
                const auto n = static_cast<std::uint32_t>(v.text.size());
                Put(out, &n, sizeof n);
                Put(out, v.text.data(), std::size_t{n} * 2);
                break;
            }
            case ValueType::kBytes:
            case ValueType::kGuid: {
                const auto n = static_cast<std::uint32_t>(v.bytes.size());
                Put(out, &n, sizeof n);
                Put(out, v.bytes.data(), n);
                break;
            }
        }
    }
}

const char* UnpackRow(const char* p, std::size_t columns, std::vector<Value>& row) {
    row.resize(columns);
    for (Value& v : row) {
        // Only the member that belongs to this type is set below. The others keep what an earlier
        // row left in a reused Value, so a reader must go by the type.
        v.type = static_cast<ValueType>(*p++);
        switch (v.type) {
            case ValueType::kNull:
                break;
            case ValueType::kBool:
            case ValueType::kInt:
            case ValueType::kCurrency:
            case ValueType::kDate:
            case ValueType::kTime:
            case ValueType::kTimestamp:
                p = Get(p, v.i);
                break;
            case ValueType::kDouble:
                p = Get(p, v.d);
                break;
            case ValueType::kDecimal:
                p = Get(p, v.dec.mantissa);
                v.dec.scale = static_cast<std::uint8_t>(*p++);
                v.dec.negative = *p++ != 0;
                break;
            case ValueType::kText: {
                std::uint32_t n = 0;
                p = Get(p, n);
                v.text.resize(n);
                std::memcpy(v.text.data(), p, std::size_t{n} * 2);
                p += std::size_t{n} * 2;
                break;
            }
            case ValueType::kBytes:
            case ValueType::kGuid: {
                std::uint32_t n = 0;
                p = Get(p, n);
                // A GUID travels in the same member as plain bytes; the type byte alone tells them
                // apart.
                v.bytes.assign(p, n);
                p += n;
                break;
            }
        }
    }
    // With rows packed back to back, this is where the next call starts.
    return p;
}

}  // namespace jet
