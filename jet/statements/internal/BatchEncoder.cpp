// Converting and encoding a copy's rows.
#include "jet/statements/internal/BatchEncoder.h"

#include <algorithm>

#include "base/ValueText.h"
#include "jet/statements/internal/JetErrors.h"

namespace jet {
using base::Status;
using base::Value;
using base::ValueType;
using provider::Row;

BatchEncoder::BatchEncoder(const CopyPlan& plan, std::unique_ptr<paradox::RecordEncoder> encoder)
    : columns_(plan.columns),
      encoder_(std::move(encoder)),
      plan_schema_(plan.schema),
      record_size_(encoder_ ? encoder_->record_size() : 0),
      shaped_(encoder_ != nullptr && plan.shaped),
      record_(plan.schema->fields.size()),
      fields_(plan.schema->fields.size(), nullptr),
      as_read_(columns_.size(), 0),
      converted_(columns_.size(), 0),
      key_columns_(static_cast<std::size_t>(std::max(0, plan.schema->key_fields)), -1) {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        const auto target = static_cast<std::size_t>(columns_[k].target);
        if (target < key_columns_.size()) key_columns_[target] = static_cast<int>(k);
    }
}

Status BatchEncoder::ConvertInto(Row& row, std::size_t k) {
    CopyColumn& c = columns_[k];
    Status s = c.converter.Convert(row[static_cast<std::size_t>(c.source)],
                                   record_[static_cast<std::size_t>(c.target)]);
    if (s.ok()) converted_[k] = serial_;
    return s;
}

BatchEncoder::Outcome BatchEncoder::Encode(Row& row, std::uint8_t* out) {
    ++serial_;
    if (!shaped_) {
        for (std::size_t k = 0; k < columns_.size(); ++k) {
            Status s = ConvertInto(row, k);
            if (!s.ok()) return Refuse(row, k, std::move(s));
        }
        return Finish(out);
    }
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        CopyColumn& c = columns_[k];
        Value& in = row[static_cast<std::size_t>(c.source)];
        const Value* v = &in;
        as_read_[k] = c.converter.Shaped(in);
        if (!as_read_[k]) {
            Value& converted = record_[static_cast<std::size_t>(c.target)];
            Status s = ConvertInto(row, k);
            // A refusal is the first in column order: the values before it that went as read
            // are converted first, and may be refused before it.
            if (!s.ok())
                return ConvertShaped(row, k) ? Refuse(row, k, std::move(s)) : Outcome::kRefused;
            v = &converted;
        }
        fields_[static_cast<std::size_t>(c.target)] = v->type == ValueType::kNull ? nullptr : v;
    }
    if (encoder_->EncodeShaped(fields_.data(), out)) return Outcome::kEncoded;
    if (!ConvertShaped(row, columns_.size())) return Outcome::kRefused;
    return Finish(out);
}

bool BatchEncoder::ConvertShaped(Row& row, std::size_t end) {
    for (std::size_t k = 0; k < end; ++k) {
        if (!as_read_[k]) continue;
        Status s = ConvertInto(row, k);
        if (!s.ok()) {
            Refuse(row, k, std::move(s));
            return false;
        }
    }
    return true;
}

BatchEncoder::Outcome BatchEncoder::Refuse(const Row& row, std::size_t column, Status reason) {
    fault_.reason = std::move(reason);
    fault_.column = static_cast<int>(column);
    fault_.value = base::DescribeValue(row[static_cast<std::size_t>(columns_[column].source)]);
    fault_.key = KeyName(row, column);
    return Outcome::kRefused;
}

std::string BatchEncoder::KeyName(const Row& row, std::size_t column) const {
    std::vector<errors::KeyPart> key;
    for (std::size_t f = 0; f < key_columns_.size(); ++f) {
        const int k = key_columns_[f];
        if (k < 0 || static_cast<std::size_t>(k) == column) return std::string();
        const CopyColumn& c = columns_[static_cast<std::size_t>(k)];
        // Where the value is now: converted into the record (and maybe moved there), or as read.
        const Value& v = converted_[static_cast<std::size_t>(k)] == serial_
                             ? record_[f]
                             : row[static_cast<std::size_t>(c.source)];
        if (v.is_null()) return std::string();
        key.push_back({plan_schema_->fields[f].name, base::DescribeValue(v)});
    }
    return errors::KeyRowName(key);
}

BatchEncoder::Outcome BatchEncoder::Finish(std::uint8_t* out) {
    if (encoder_ && encoder_->Encode(record_, out).ok()) return Outcome::kEncoded;
    return Outcome::kRecord;
}

}  // namespace jet
