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

    // The one value type (besides NULL outside a primary key) that Convert hands on unchanged
    // into this field whenever the record encoder can store the value as it is: a text into an
    // Alpha field, an integer into a Long or Short field, a double into a Number or Money field.
    // Rows of such values may be encoded as read, skipping the conversion; kNull when there is
    // no such type for this field.
    base::ValueType KeptType() const;
    bool primary_key() const { return primary_key_; }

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
    // The value type Accepts last allowed into this field: a column's values share one type,
    // so the check is one comparison per value after the first (kNull: none yet).
    base::ValueType accepted_ = base::ValueType::kNull;
    std::string scratch_;
};

}  // namespace jet
