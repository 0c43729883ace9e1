// ValueConverter: turns a value read from a source column (a Jet table or a Paradox table) into
// the value stored in one Paradox field, by the rules written in CONVERSIONS.md. Nothing is cut,
// rounded or replaced: a value that does not fit exactly is an error.
#pragma once

#include <string>

#include "base/Status.h"
#include "base/TextCodec.h"
#include "base/Value.h"
#include "jet/paradox/ParadoxTable.h"

namespace jet {

class ValueConverter {
  public:
    // A converter into `field` of a table whose text is stored in `codec`'s code page. `codec`
    // is not owned and must outlive the converter (it is used only for text that might not fit).
    ValueConverter(const paradox::FieldDef& field, const base::TextCodec* codec);

    // Marks the field as part of the table's primary key, which never takes NULL (the Jet rule;
    // an autoincrement field is filled by the table instead). Not for autoincrement fields.
    void SetPrimaryKey() { primary_key_ = true; }

    // Whether values of type `source` can go into fields of type `target` at all; checked for
    // each column pair before any row is written.
    static bool Accepts(base::ValueType source, paradox::FieldType target);

    // Converts `in` into `out`, reusing `out`'s storage; `in` may be left moved from. On failure
    // returns kTooLong, kOutOfRange, kNotRepresentable, kTypeMismatch, or kInvalidArgument for
    // NULL into a primary-key field, with a short Japanese reason; the caller adds the row, the
    // column and the value.
    base::Status Convert(base::Value& in, base::Value& out);

    // Whether `in` already has the field's own shape, in which the record encoder stores a value
    // as it is (RecordEncoder::EncodeShaped): a text into an Alpha field, an integer into a Long
    // or Short field, a double into a Number or Money field, NULL outside the primary key. Such a
    // value needs no conversion: Convert would hand it on unchanged, refusing it only where the
    // encoder refuses it too (too long, a character the code page lacks, past the field's range),
    // so the encoder may take it as read and Convert is needed only once the encoder refuses.
    bool Shaped(const base::Value& in) const {
        return in.type == base::ValueType::kNull ? !primary_key_ : in.type == shaped_;
    }
    // Whether the field takes any value in its own shape (Alpha, Long, Short, Number, Money).
    bool TakesShaped() const { return shaped_ != base::ValueType::kNull; }

    // "Alpha(20)", "Long", "Number", ... for messages.
    static std::string FieldTypeName(const paradox::FieldDef& field);

  private:
    base::Status FromText(base::Value& in, base::Value& out);
    base::Status IntoText(const base::Value& in, base::Value& out);
    base::Status FromInt(std::int64_t v, base::Value& out);
    base::Status FromDecimal(const base::Decimal& d, base::Value& out);
    base::Status FromDouble(double d, base::Value& out);
    base::Status FromTimestamp(std::int64_t ms, base::Value& out);
    base::Status CheckAlpha(const std::u16string& text);

    paradox::FieldDef field_;
    const base::TextCodec* codec_;
    int max_bytes_per_unit_;
    bool primary_key_ = false;
    base::ValueType shaped_;  // the one non-NULL type that is the field's own shape (kNull: none)
    // The value type Accepts last allowed into this field: a column's values share one type,
    // so the check is one comparison per value after the first (kNull: none yet).
    base::ValueType accepted_ = base::ValueType::kNull;
    std::string scratch_;
};

}  // namespace jet
