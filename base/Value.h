// Value: one typed cell as it travels between the readers, the SQL engine, the table writers and
// the data-access components. NULL is a type of its own and is never confused with an empty text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

enum class ValueType : std::uint8_t {
    kNull,
    kBool,       // i: 0 or 1
    kInt,        // i: any integer up to 64 bits
    kDouble,     // d: an IEEE double (Single values are widened exactly)
    kCurrency,   // i: the amount times 10,000, exact
    kDate,       // i: days since 0001-01-01 (that day is 0), proleptic Gregorian calendar
    kTime,       // i: milliseconds since midnight, 0 to 86,399,999
    kTimestamp,  // i: milliseconds since 0001-01-01 00:00:00.000 (may be negative)
    kDecimal,    // dec: an exact decimal of up to 38 digits
    kText,       // text: UTF-16
    kBytes,      // bytes: raw octets (binary, OLE objects, graphics)
    kGuid,       // bytes: 16 octets as stored by Jet
};

// An exact decimal: (negative ? -1 : 1) * mantissa / 10^scale.
struct Decimal {
    unsigned __int128 mantissa = 0;
    std::uint8_t scale = 0;
    bool negative = false;
    bool operator==(const Decimal&) const = default;
};

struct Value {
    ValueType type = ValueType::kNull;
    std::int64_t i = 0;
    double d = 0.0;
    Decimal dec;
    std::u16string text;
    std::string bytes;

    bool is_null() const { return type == ValueType::kNull; }

    static Value Null() { return Value(); }
    static Value Bool(bool b) { return Scalar(ValueType::kBool, b ? 1 : 0); }
    static Value Int(std::int64_t v) { return Scalar(ValueType::kInt, v); }
    static Value Currency(std::int64_t scaled) { return Scalar(ValueType::kCurrency, scaled); }
    static Value Date(std::int64_t days) { return Scalar(ValueType::kDate, days); }
    static Value Time(std::int64_t ms) { return Scalar(ValueType::kTime, ms); }
    static Value Timestamp(std::int64_t ms) { return Scalar(ValueType::kTimestamp, ms); }
    static Value Double(double v) {
        Value r;
        r.type = ValueType::kDouble;
        r.d = v;
        return r;
    }
    static Value Dec(Decimal v) {
        Value r;
        r.type = ValueType::kDecimal;
        r.dec = v;
        return r;
    }
    static Value Text(std::u16string s) {
        Value r;
        r.type = ValueType::kText;
        r.text = std::move(s);
        return r;
    }
    static Value Bytes(std::string b) {
        Value r;
        r.type = ValueType::kBytes;
        r.bytes = std::move(b);
        return r;
    }
    static Value Guid(std::string b16) {
        Value r;
        r.type = ValueType::kGuid;
        r.bytes = std::move(b16);
        return r;
    }

    // Equal type and equal content (NULL equals NULL; doubles compare bit for bit, so that a
    // changed-row check never mistakes -0.0 for 0.0 or misses a NaN).
    bool operator==(const Value& o) const;

  private:
    static Value Scalar(ValueType t, std::int64_t v) {
        Value r;
        r.type = t;
        r.i = v;
        return r;
    }
};

}  // namespace base
