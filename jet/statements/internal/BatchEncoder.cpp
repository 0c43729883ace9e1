// Converting and encoding a copy's rows.
#include "jet/statements/internal/BatchEncoder.h"

#include "base/ValueText.h"

namespace jet {
using base::Status;
using base::Value;
using base::ValueType;
using provider::Row;

BatchEncoder::BatchEncoder(const CopyPlan& plan, std::unique_ptr<paradox::RecordEncoder> encoder)
    : columns_(plan.columns),
      encoder_(std::move(encoder)),
      record_size_(encoder_ ? encoder_->record_size() : 0),
      shaped_(encoder_ != nullptr && plan.shaped),
      record_(plan.schema->fields.size()),
      fields_(plan.schema->fields.size(), nullptr),
      as_read_(columns_.size(), 0) {}

BatchEncoder::Outcome BatchEncoder::Encode(Row& row, std::uint8_t* out) {
    if (!shaped_) {
        for (std::size_t k = 0; k < columns_.size(); ++k) {
            CopyColumn& c = columns_[k];
            Value& in = row[static_cast<std::size_t>(c.source)];
            Status s = c.converter.Convert(in, record_[static_cast<std::size_t>(c.target)]);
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
            Status s = c.converter.Convert(in, converted);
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
        CopyColumn& c = columns_[k];
        Value& in = row[static_cast<std::size_t>(c.source)];
        Status s = c.converter.Convert(in, record_[static_cast<std::size_t>(c.target)]);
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
    return Outcome::kRefused;
}

BatchEncoder::Outcome BatchEncoder::Finish(std::uint8_t* out) {
    if (encoder_ && encoder_->Encode(record_, out).ok()) return Outcome::kEncoded;
    return Outcome::kRecord;
}

}  // namespace jet
