// TableLayout: where each column of a table lives in a row (fixed area offset or variable slot,
// null-mask bit) and the table-definition page that describes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Status.h"
#include "tools/mkmdb/JetFormat.h"
#include "tools/mkmdb/TextEncoder.h"

namespace mkmdb {

// A column as the caller asks for it.
struct ColumnSpec {
    std::u16string name;
    JetType type = JetType::kText;
    // Text: the most characters (Jet 4) or bytes (Jet 3) a value may have, 1 to 255.
    // Binary: the most bytes, 1 to 255. Ignored for the other types.
    int size = 0;
};

struct ColumnLayout {
    ColumnSpec spec;
    std::uint16_t number = 0;         // column number, also the bit in the null mask
    bool fixed = false;               // lives in the fixed area (Yes/No lives in the null mask)
    std::uint16_t var_index = 0;      // variable slot; for fixed columns the slots before it
    std::uint16_t fixed_offset = 0;   // offset in the fixed area
    std::uint16_t stored_length = 0;  // the length field of the definition
    bool compressed = false;          // Jet 4 text or memo stored in compressed form when shorter
    bool long_value() const { return spec.type == JetType::kMemo || spec.type == JetType::kOle; }
};

// Usage maps of one long-value column, as row pointers (page << 8 | row).
struct LongValueMaps {
    std::uint16_t column = 0;
    std::uint32_t used = 0;
    std::uint32_t free = 0;
};

class TableLayout {
  public:
    // Checks names and sizes and lays the columns out in the order given. `system` marks the
    // catalogue's own tables.
    static base::Result<TableLayout> Make(const JetFormat& format, std::u16string name,
                                          std::vector<ColumnSpec> columns, bool system);

    const std::u16string& name() const { return name_; }
    const std::vector<ColumnLayout>& columns() const { return columns_; }
    std::uint16_t var_count() const { return var_count_; }
    std::uint32_t fixed_size() const { return fixed_size_; }
    bool system() const { return system_; }

    // The table-definition page. kOutOfRange when it does not fit on one page.
    base::Result<std::vector<std::uint8_t>> EncodeDefinition(
        const JetFormat& format, TextEncoder& text, std::uint32_t row_count, std::uint32_t used_map,
        std::uint32_t free_map, const std::vector<LongValueMaps>& long_value_maps) const;

  private:
    std::u16string name_;
    std::vector<ColumnLayout> columns_;
    std::uint16_t var_count_ = 0;
    std::uint32_t fixed_size_ = 0;
    bool system_ = false;
};

// Checks an object name the way the database engine does (1 to 64 characters, no . ! ` [ ],
// no control characters, no leading blank). `what` names the kind of object in the message.
base::Status CheckObjectName(std::u16string_view name, const char* what);

// Whether `name` is one of `names` as Jet compares names (base/JetName.h): what the reader would
// take for the same table or column.
bool NameTaken(const std::vector<std::u16string>& names, std::u16string_view name);

}  // namespace mkmdb
