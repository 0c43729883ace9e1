// EdgeValues: a row with a value of every type at the edges its stored forms must keep, for the
// tests of each place that stores rows and must give them back exactly.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Value.h"

namespace base::testing {

// NULL, then one value of each type: the extreme integers, -0.0 and NaN, a decimal of 121 bits,
// the last millisecond of a day, an instant before day zero, empty text beside text outside the
// BMP, bytes with NUL and 0xFF.
inline std::vector<Value> EdgeValues() {
    Decimal big;
    big.mantissa = (static_cast<unsigned __int128>(1) << 120) + 987654321;
    big.scale = 9;
    big.negative = true;
    return {
        Value::Null(),
        Value::Bool(true),
        Value::Int(std::numeric_limits<std::int64_t>::min()),
        Value::Currency(std::numeric_limits<std::int64_t>::max()),
        Value::Double(-0.0),
        Value::Double(std::nan("")),
        Value::Dec(big),
        Value::Date(730000),
        Value::Time(86'399'999),
        Value::Timestamp(-5),
        Value::Text(u""),
        Value::Text(u"食品カロリ表 \U0001F35A"),
        Value::Bytes(std::string("\0\xff\x01", 3)),
        Value::Guid(std::string(16, '\x7f')),
    };
}

}  // namespace base::testing
