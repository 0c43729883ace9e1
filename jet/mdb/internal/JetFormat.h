// JetFormat: the byte offsets that differ between the Jet 3 and the Jet 4 file layout, gathered in
// one table so that the readers never test the version themselves.
#pragma once

#include <cstdint>

namespace jet::mdb {

struct JetFormat {
    int version;              // 3 or 4
    std::uint32_t page_size;  // 2048 or 4096

    // Data page (type 0x01) and long-value page header.
    std::uint32_t data_tdef;        // owning table definition page
    std::uint32_t data_row_count;   // number of row slots
    std::uint32_t data_first_slot;  // first 2-byte row slot

    // Table definition page: the fixed block after the 8-byte page header.
    std::uint32_t tdef_row_count;
    std::uint32_t tdef_max_cols;
    std::uint32_t tdef_var_cols;
    std::uint32_t tdef_col_count;
    std::uint32_t tdef_real_index_count;
    std::uint32_t tdef_used_pages;
    std::uint32_t tdef_block_end;        // first byte after the fixed block
    std::uint32_t tdef_real_index_size;  // bytes per physical index entry before the columns

    // One column entry of a table definition.
    std::uint32_t col_entry_size;
    std::uint32_t col_type;
    std::uint32_t col_number;     // bit in the null mask; counts deleted columns
    std::uint32_t col_var_index;  // slot in the variable-offset table
    std::uint32_t col_order;      // position among the columns
    std::uint32_t col_precision;
    std::uint32_t col_scale;
    std::uint32_t col_flags;
    std::uint32_t col_flags2;  // Jet 4 only: 0x01 = compressed text
    std::uint32_t col_fixed_offset;
    std::uint32_t col_size;
    std::uint32_t name_length_size;  // 1 (Jet 3, code-page bytes) or 2 (Jet 4, UCS-2 bytes)

    // Rows: width of the column count, the variable count and each offset entry.
    std::uint32_t row_count_size;

    static const JetFormat& Jet3();
    static const JetFormat& Jet4();
};

}  // namespace jet::mdb
