// Encoding a copy's rows as read, where the conversion would leave every value as it is.
#include "jet/statements/internal/DirectEncoding.h"

#include <cassert>

namespace jet {
using base::Value;
using base::ValueType;

namespace {
// A Paradox table has at most 255 fields: a pointer for each fits on the stack.
constexpr std::size_t kMaxFields = 256;
}  // namespace

DirectEncoding::DirectEncoding(std::vector<Column> columns, std::size_t fields)
    : columns_(std::move(columns)), fields_(fields) {
    // Every column must be able to go as read: one that never can sends every row to the
    // conversion, and the attempt before it would be wasted.
    useful_ = fields_ <= kMaxFields && !columns_.empty();
    for (const Column& c : columns_) {
        assert(c.target >= 0 && static_cast<std::size_t>(c.target) < fields_);
        if (c.kept == ValueType::kNull) useful_ = false;
    }
}

bool DirectEncoding::Encode(paradox::RecordEncoder& encoder, const std::vector<Value>& row,
                            std::uint8_t* out) const {
    assert(useful_);
    const Value* fields[kMaxFields];
    for (std::size_t k = 0; k < fields_; ++k) fields[k] = nullptr;
    for (const Column& c : columns_) {
        const Value& v = row[static_cast<std::size_t>(c.source)];
        if (v.type == ValueType::kNull) {
            if (c.key) return false;  // the conversion refuses it
            continue;
        }
        if (v.type != c.kept) return false;
        fields[c.target] = &v;
    }
    return encoder.EncodeShaped(fields, out);
}

}  // namespace jet
