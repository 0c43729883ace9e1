// Row framing of Jet 3 and Jet 4 rows.
#include "jet/mdb/internal/RowCracker.h"

#include "base/Coding.h"

namespace jet::mdb {
using base::LoadLe16;

errors::Fault RowCracker::Crack(const std::uint8_t* row, std::uint32_t len) {
    const std::uint32_t cs = f_.row_count_size;
    if (len < cs + 1) return errors::Fault::kRowTooShort;
    row_ = row;
    row_cols_ = cs == 1 ? row[0] : LoadLe16(row);
    const std::uint32_t mask_len = (row_cols_ + 7) / 8;
    if (cs + mask_len > len) return errors::Fault::kColumnCountMismatch;
    mask_ = row + len - mask_len;
    std::uint32_t table_end = len - mask_len;  // the offset table lies below the null mask
    var_count_ = 0;
    if (def_.var_cols == 0) {
        data_end_ = table_end;
        fixed_end_ = table_end;
        var_offsets_.assign(1, data_end_);
        return errors::Fault::kNone;
    }
    if (cs == 2) {
        if (table_end < cs + 2) return errors::Fault::kVariableTableOutsideRow;
        var_count_ = LoadLe16(row + table_end - 2);
        const std::uint64_t need = 2 + 2 * (static_cast<std::uint64_t>(var_count_) + 1);
        if (need + cs > table_end) return errors::Fault::kVariableTableOutsideRow;
        var_offsets_.resize(var_count_ + 1);
        const std::uint8_t* e = row + table_end - 4;
        for (std::uint32_t k = 0; k <= var_count_; ++k) var_offsets_[k] = LoadLe16(e - 2 * k);
        table_end -= static_cast<std::uint32_t>(need);
    } else {
        if (table_end < cs + 1) return errors::Fault::kVariableTableOutsideRow;
        var_count_ = row[table_end - 1];
        // One jump byte per 256 bytes of row; the last may be unused when the data ends early.
        // Jump j names the first offset that needs another 256 added: the offsets are read in
        // order, counting the jumps passed.
        std::uint32_t jumps = (len - 1) / 256;
        const std::uint64_t need = 1 + jumps + (static_cast<std::uint64_t>(var_count_) + 1);
        if (need + cs > table_end) return errors::Fault::kVariableTableOutsideRow;
        const std::uint32_t offsets_top = table_end - 1 - jumps;  // one past var_offsets[0]
        if (jumps > 0 && (offsets_top - 1 - var_count_) / 256 < jumps) --jumps;
        const std::uint8_t* jump_table = row + table_end - 2;  // jump 0, then downwards
        const std::uint8_t* offs = row + (table_end - 1 - ((len - 1) / 256)) - 1;
        var_offsets_.resize(var_count_ + 1);
        std::uint32_t used = 0;
        for (std::uint32_t k = 0; k <= var_count_; ++k) {
            while (used < jumps && k == jump_table[-static_cast<std::ptrdiff_t>(used)]) ++used;
            var_offsets_[k] = offs[-static_cast<std::ptrdiff_t>(k)] + 256 * used;
        }
        table_end -= static_cast<std::uint32_t>(need);
    }
    data_end_ = var_offsets_[var_count_];
    if (data_end_ > table_end) return errors::Fault::kDataEndOutsideRow;
    std::uint32_t prev = cs;
    for (std::uint32_t k = 0; k <= var_count_; ++k) {
        if (var_offsets_[k] < prev || var_offsets_[k] > data_end_)
            return errors::Fault::kVariableColumnOutsideRow;
        prev = var_offsets_[k];
    }
    fixed_end_ = var_count_ > 0 ? var_offsets_[0] : data_end_;
    return errors::Fault::kNone;
}

}  // namespace jet::mdb
