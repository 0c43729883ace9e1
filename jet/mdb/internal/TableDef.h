// TableDef: the definition of one Jet table as its definition pages hold it (row count, column
// layout, usage-map pointer), read and checked against the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Status.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/mdb/internal/JetFormat.h"
#include "jet/mdb/internal/JetText.h"
#include "jet/mdb/internal/PageFile.h"

namespace jet::mdb {

// A column with the facts needed to find its value in a row.
struct ColumnLayout {
    ColumnDef def;
    std::uint16_t number = 0;        // bit in the null mask (deleted columns keep theirs)
    std::uint16_t var_index = 0;     // slot in the variable-offset table (variable columns)
    std::uint16_t fixed_offset = 0;  // offset after the column count (fixed columns)
    std::uint16_t order = 0;         // position among the table's columns
    bool fixed = false;
    std::uint8_t width = 0;  // FixedWidth(def.type), kept at hand for the row decoder
};

struct TableDef {
    std::uint32_t page = 0;             // first definition page
    std::uint32_t row_count = 0;        // rows the table holds
    std::uint16_t max_cols = 0;         // highest column count a row may have
    std::uint16_t var_cols = 0;         // variable columns of the table
    std::uint32_t used_pages = 0;       // row pointer (page << 8 | row) of the usage map
    std::vector<ColumnLayout> columns;  // in the table's column order
};

// Reads the definition that starts at `page` (following its continuation pages). `names`
// decodes column names. `table` names the table in messages.
base::Result<TableDef> ReadTableDef(PageFile& file, const JetFormat& format, std::uint32_t page,
                                    JetTextDecoder& names, const std::string& table);

// Bytes a fixed column of this type occupies at least (0 for variable-length types).
std::uint32_t FixedWidth(ColumnType type);

}  // namespace jet::mdb
