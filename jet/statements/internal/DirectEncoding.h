// DirectEncoding: rows of a copy whose values already have their target fields' shapes (a text
// for an Alpha field, an integer for a Long, a double for a Number, NULL outside the key),
// encoded straight from the row as read, without converting them into a record first. Such
// values are the ones the conversion hands on unchanged and the encoder stores as they are, so
// the bytes are the ones conversion and encoding make; any other row is refused, for them to
// store or to name its fault. One plan serves every thread; each brings its own encoder.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Value.h"
#include "jet/paradox/ParadoxTable.h"

namespace jet {

class DirectEncoding {
  public:
    // Where one source value goes, and what it may be to go there as read.
    struct Column {
        int source = 0;  // index in the row as read
        int target = 0;  // field of the record
        base::ValueType kept =
            base::ValueType::kNull;  // the one type that goes as it is (kNull: none)
        bool key = false;            // NULL does not go as it is
    };

    // `fields` is the target's field count; fields no column names stay NULL.
    DirectEncoding(std::vector<Column> columns, std::size_t fields);

    // Whether any column can take values as read at all (otherwise the plan is no use).
    bool useful() const { return useful_; }

    // Encodes `row` into out[0 .. record_size) through `encoder` when every value goes as it
    // is; false, with `out` unspecified, when the row needs the conversion. `row` is not changed.
    bool Encode(paradox::RecordEncoder& encoder, const std::vector<base::Value>& row,
                std::uint8_t* out) const;

  private:
    std::vector<Column> columns_;
    std::size_t fields_;
    bool useful_ = false;
};

}  // namespace jet
