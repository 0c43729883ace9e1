// RowCracker: finds the columns of one stored row: its column count, null mask and table of
// variable-column offsets (with the Jet 3 jump table for rows longer than 256 bytes). Works on
// the page buffer in place; keeps its offset table between rows so that a scan allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/mdb/internal/JetFormat.h"
#include "jet/mdb/internal/MdbErrors.h"
#include "jet/mdb/internal/TableDef.h"

namespace jet::mdb {

class RowCracker {
  public:
    RowCracker(const JetFormat& format, const TableDef& def) : f_(format), def_(def) {}

    // Parses the framing of the row at [row, row + len); kNone when it holds together.
    errors::Fault Crack(const std::uint8_t* row, std::uint32_t len);

    // After a successful Crack: is the column's null-mask bit clear (or the column newer than
    // the row)? For Boolean columns the bit is the value itself.
    bool MaskBit(const ColumnLayout& c) const {
        if (c.number >= row_cols_) return false;
        return (mask_[c.number >> 3] >> (c.number & 7)) & 1;
    }
    // The stored bytes of a non-null column; kNone when they lie inside the row. A column the
    // row does not hold yields n == 0 and *absent = true.
    errors::Fault Slice(const ColumnLayout& c, const std::uint8_t** p, std::uint32_t* n,
                        bool* absent) const {
        *absent = false;
        if (c.number >= row_cols_) {
            *absent = true;
            *n = 0;
            return errors::Fault::kNone;
        }
        if (c.fixed) {
            const std::uint32_t start = f_.row_count_size + c.fixed_offset;
            if (start + c.def.size > fixed_end_) return errors::Fault::kFixedColumnOutsideRow;
            *p = row_ + start;
            *n = c.def.size;
            return errors::Fault::kNone;
        }
        if (c.var_index >= var_count_) {
            *absent = true;
            *n = 0;
            return errors::Fault::kNone;
        }
        const std::uint32_t start = var_offsets_[c.var_index];
        const std::uint32_t end = var_offsets_[c.var_index + 1];
        *p = row_ + start;
        *n = end - start;
        return errors::Fault::kNone;
    }

  private:
    const JetFormat& f_;
    const TableDef& def_;
    const std::uint8_t* row_ = nullptr;
    const std::uint8_t* mask_ = nullptr;
    std::uint32_t row_cols_ = 0;
    std::uint32_t var_count_ = 0;
    std::uint32_t data_end_ = 0;   // end of the column data (the row's "end of data" mark)
    std::uint32_t fixed_end_ = 0;  // end of the fixed-column area
    std::vector<std::uint32_t> var_offsets_;  // var_count_ + 1 entries, the last one data_end_
};

}  // namespace jet::mdb
