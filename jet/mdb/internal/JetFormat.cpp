// The two layouts of Jet database files, as measured on files written by the desktop program.
#include "jet/mdb/internal/JetFormat.h"

namespace jet::mdb {

const JetFormat& JetFormat::Jet3() {
    static constexpr JetFormat kJet3{
        .version = 3,
        .page_size = 2048,
        .data_tdef = 4,
        .data_row_count = 8,
        .data_first_slot = 10,
        .tdef_row_count = 12,
        .tdef_max_cols = 21,
        .tdef_var_cols = 23,
        .tdef_col_count = 25,
        .tdef_real_index_count = 31,
        .tdef_used_pages = 35,
        .tdef_block_end = 43,
        .tdef_real_index_size = 8,
        .col_entry_size = 18,
        .col_type = 0,
        .col_number = 1,
        .col_var_index = 3,
        .col_order = 5,
        .col_precision = 9,
        .col_scale = 10,
        .col_flags = 13,
        .col_flags2 = 0,
        .col_fixed_offset = 14,
        .col_size = 16,
        .name_length_size = 1,
        .row_count_size = 1,
    };
    return kJet3;
}

const JetFormat& JetFormat::Jet4() {
    static constexpr JetFormat kJet4{
        .version = 4,
        .page_size = 4096,
        .data_tdef = 4,
        .data_row_count = 12,
        .data_first_slot = 14,
        .tdef_row_count = 16,
        .tdef_max_cols = 41,
        .tdef_var_cols = 43,
        .tdef_col_count = 45,
        .tdef_real_index_count = 51,
        .tdef_used_pages = 55,
        .tdef_block_end = 63,
        .tdef_real_index_size = 12,
        .col_entry_size = 25,
        .col_type = 0,
        .col_number = 5,
        .col_var_index = 7,
        .col_order = 9,
        .col_precision = 11,
        .col_scale = 12,
        .col_flags = 15,
        .col_flags2 = 16,
        .col_fixed_offset = 21,
        .col_size = 23,
        .name_length_size = 2,
        .row_count_size = 2,
    };
    return kJet4;
}

}  // namespace jet::mdb
