// Value comparison.
#include "base/Value.h"

#include <cstring>

namespace base {

// Compares two cells by the one member their shared type uses, whatever the other members hold;
// Int 1 and Currency 10,000 differ because the types are compared before the content.
bool Value::operator==(const Value& o) const {
    if (type != o.type) return false;
    switch (type) {
        case ValueType::kNull:
            return true;
        case ValueType::kDouble:
            return std::memcmp(&d, &o.d, sizeof d) == 0;
        case ValueType::kDecimal:
            return dec == o.dec;
        case ValueType::kText:
            return text == o.text;
        case ValueType::kBytes:
        case ValueType::kGuid:
            return bytes == o.bytes;
        default:
            return i == o.i;
    }
}

}  // namespace base
