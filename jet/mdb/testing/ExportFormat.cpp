// mdb-export's way of printing values, as observed on the reference files.
#include "jet/mdb/testing/ExportFormat.h"

#include <cinttypes>
#include <cstdio>

#include "base/DateTime.h"
#include "base/TextCodec.h"

namespace jet::mdb::testing {
using base::CivilDate;
using base::CivilFromDays;
using base::DayAndTime;
using base::SplitTimestamp;
using base::ToUtf8;
using base::Value;
using base::ValueType;

namespace {
std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string Hex(const std::string& b) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : b) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string Scaled(unsigned __int128 m, int scale, bool negative) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
    if (scale > 0) digits.insert(digits.end() - scale, '.');
    return (negative ? "-" : "") + digits;
}
}  // namespace

std::string FormatField(const ColumnDef& column, const Value& v) {
    char buf[64];
    switch (v.type) {
        case ValueType::kNull:
            return "";
        case ValueType::kBool:
            return v.i ? "1" : "0";
        case ValueType::kInt:
            return std::to_string(v.i);
        case ValueType::kCurrency: {
            const bool neg = v.i < 0;
            const unsigned __int128 m = neg ? -static_cast<__int128>(v.i) : v.i;
            return Scaled(m, 4, neg);
        }
        case ValueType::kDouble:
            std::snprintf(buf, sizeof buf, column.type == ColumnType::kSingle ? "%.*g" : "%.*g",
                          column.type == ColumnType::kSingle ? 8 : 16, v.d);
            return buf;
        case ValueType::kTimestamp: {
            const DayAndTime split = SplitTimestamp(v.i);
            const CivilDate d = CivilFromDays(split.day);
            const std::int64_t s = split.ms / 1000;
            std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02d %02d:%02d:%02d\"", d.year, d.month,
                          d.day, static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                          static_cast<int>(s % 60));
            return buf;
        }
        case ValueType::kDecimal:
            return Scaled(v.dec.mantissa, v.dec.scale, v.dec.negative);
        case ValueType::kText:
            return Quote(ToUtf8(v.text));
        case ValueType::kBytes:
            return column.type == ColumnType::kOle ? Quote(Hex(v.bytes)) : Hex(v.bytes);
        case ValueType::kGuid: {
            const auto* b = reinterpret_cast<const unsigned char*>(v.bytes.data());
            std::snprintf(buf, sizeof buf,
                          "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X%02X%02X}",
                          b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11],
                          b[12], b[13], b[14], b[15]);
            return Quote(Hex(buf));
        }
        default:
            return "?";
    }
}

}  // namespace jet::mdb::testing
