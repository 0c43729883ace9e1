// Readable forms of values for messages.
#include "jet/paradox/ValueText.h"

#include <cstdio>

#include "base/DateTime.h"
#include "base/TextCodec.h"
#include "jet/Foundation.h"

namespace jet::paradox {

namespace {
// Formats a Value for messages by switching on its type tag. Currency and decimal values share
// DecimalText, which places the point by scale, while dates and timestamps get their calendar day
// from CivilFromDays. Long texts and byte strings are shortened and marked with an ellipsis.
std::string DecimalText(const Decimal& d) {
    std::string digits;
    unsigned __int128 m = d.mantissa;
    // Runs at least once, so a zero mantissa still gives a digit.
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m != 0);
    while (digits.size() <= d.scale) digits.insert(digits.begin(), '0');
    // The padding left at least scale + 1 digits, so one always stands before the point: mantissa
    // 5 with scale 4 becomes 00005, then 0.0005.
    if (d.scale > 0) digits.insert(digits.end() - d.scale, '.');
    return (d.negative ? "-" : "") + digits;
}
}  // namespace

std::string ValueText(const Value& v) {
    char buf[64];
    switch (v.type) {
        case ValueType::kNull:
            return "NULL";
        case ValueType::kBool:
            return v.i ? "True" : "False";
        case ValueType::kInt:
            return std::to_string(v.i);
        case ValueType::kDouble:
            // 17 significant digits tell any two different doubles apart, at the price of 0.1
            // showing as 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", v.d);
            return buf;
        case ValueType::kCurrency: {
            Decimal d;
            d.negative = v.i < 0;
            // Adding 1 before negating keeps the lowest value from overflowing; the 1 is given
            // back in unsigned arithmetic. -12345 prints as -1.2345.
            d.mantissa = static_cast<unsigned __int128>(v.i < 0 ? -(v.i + 1) + 1ull : v.i);
            d.scale = 4;
            return DecimalText(d);
        }
        case ValueType::kDecimal:
            return DecimalText(v.dec);
        case ValueType::kDate: {
            CivilDate c = CivilFromDays(v.i);
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
            return buf;
        }
        case ValueType::kTime:
            // Milliseconds since midnight: 45296789 prints as 12:34:56.789.
            std::snprintf(
                buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld",
                static_cast<long long>(v.i / 3600000), static_cast<long long>(v.i / 60000 % 60),
                static_cast<long long>(v.i / 1000 % 60), static_cast<long long>(v.i % 1000));
            return buf;
        case ValueType::kTimestamp: {
            // Rounds down for negative values too, so ms is never negative: -1 gives day -1 and
            // the last millisecond of that day.
            std::int64_t days = v.i >= 0 ? v.i / kMsPerDay : -((-v.i + kMsPerDay - 1) / kMsPerDay);
            std::int64_t ms = v.i - days * kMsPerDay;
            CivilDate c = CivilFromDays(days);
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02lld:%02lld:%02lld.%03lld", c.year,
                          c.month, c.day, static_cast<long long>(ms / 3600000),
                          static_cast<long long>(ms / 60000 % 60),
                          static_cast<long long>(ms / 1000 % 60),
                          static_cast<long long>(ms % 1000));
            return buf;
        }
        case ValueType::kText: {
            std::u16string t = v.text;
            bool cut = false;
            // Counted in UTF-16 units, before the conversion to UTF-8.
            if (t.size() > 60) {
                t.resize(60);
                cut = true;
            }
            return "\"" + ToUtf8(t) + (cut ? "…" : "") + "\"";
        }
        case ValueType::kBytes:
        case ValueType::kGuid: {
            std::string s = "0x";
            for (std::size_t i = 0; i < v.bytes.size() && i < 32; ++i) {
                // The cast keeps bytes from 0x80 up at two digits where char is signed.
                std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(v.bytes[i]));
                s += buf;
            }
            if (v.bytes.size() > 32) s += "…";
            return s;
        }
    }
    return "?";
}

}  // namespace jet::paradox
