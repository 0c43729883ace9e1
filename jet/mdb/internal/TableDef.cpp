// Reading a table definition: the page chain, the fixed block, the column entries and names.
#include "jet/mdb/internal/TableDef.h"

#include <algorithm>

#include "base/Coding.h"
#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::LoadLe16;
using base::LoadLe32;
using base::Result;
using base::Status;

namespace {
constexpr std::uint8_t kTableDefPage = 0x02;
constexpr std::uint32_t kPageHeader = 8;
constexpr std::uint32_t kNextPage = 4;
// A definition of 255 columns with long names and many indexes spans a handful of pages.
constexpr std::size_t kMaxDefinitionPages = 256;
constexpr std::uint8_t kFlagFixed = 0x01;
constexpr std::uint8_t kFlagAutoLong = 0x04;
constexpr std::uint8_t kFlagAutoGuid = 0x40;
}  // namespace

std::uint32_t FixedWidth(ColumnType type) {
    switch (type) {
        case ColumnType::kByte:
            return 1;
        case ColumnType::kInteger:
            return 2;
        case ColumnType::kLong:
        case ColumnType::kSingle:
            return 4;
        case ColumnType::kCurrency:
        case ColumnType::kDouble:
        case ColumnType::kDateTime:
            return 8;
        case ColumnType::kGuid:
            return 16;
        case ColumnType::kNumeric:
            return 17;
        default:
            return 0;
    }
}

Result<TableDef> ReadTableDef(PageFile& file, const JetFormat& f, std::uint32_t page,
                              JetTextDecoder& names, const std::string& table) {
    const std::string& path = file.path();
    const std::string where = errors::DefinitionPlace(table, page);
    std::vector<std::uint8_t> buf(f.page_size);
    std::vector<std::uint8_t> sequel(f.page_size);
    std::vector<std::uint32_t> seen{page};
    RETURN_IF_ERROR(file.Read(page, buf.data()));
    if (buf[0] != kTableDefPage) return errors::NotADefinitionPage(path, where);
    std::uint32_t next = LoadLe32(buf.data() + kNextPage);
    while (next != 0) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end() ||
            seen.size() >= kMaxDefinitionPages) {
            return errors::DefinitionLoop(path, where);
        }
        seen.push_back(next);
        RETURN_IF_ERROR(file.Read(next, sequel.data()));
        if (sequel[0] != kTableDefPage) {
            return errors::NotADefinitionSequel(path, where, next);
        }
        buf.insert(buf.end(), sequel.begin() + kPageHeader, sequel.end());
        next = LoadLe32(sequel.data() + kNextPage);
    }
    const std::uint8_t* b = buf.data();
    const std::size_t size = buf.size();

    TableDef def;
    def.page = page;
    def.row_count = LoadLe32(b + f.tdef_row_count);
    def.max_cols = LoadLe16(b + f.tdef_max_cols);
    def.var_cols = LoadLe16(b + f.tdef_var_cols);
    const std::uint32_t col_count = LoadLe16(b + f.tdef_col_count);
    const std::uint64_t real_indexes = LoadLe32(b + f.tdef_real_index_count);
    def.used_pages = LoadLe32(b + f.tdef_used_pages);

    std::uint64_t pos = f.tdef_block_end + real_indexes * f.tdef_real_index_size;
    const std::uint64_t entries_end =
        pos + static_cast<std::uint64_t>(col_count) * f.col_entry_size;
    if (entries_end > size) return errors::TooManyColumns(path, where, col_count);

    def.columns.resize(col_count);
    for (std::uint32_t k = 0; k < col_count; ++k) {
        const std::uint8_t* e = b + pos + static_cast<std::size_t>(k) * f.col_entry_size;
        ColumnLayout& c = def.columns[k];
        c.def.type = static_cast<ColumnType>(e[f.col_type]);
        c.number = LoadLe16(e + f.col_number);
        c.var_index = LoadLe16(e + f.col_var_index);
        c.order = LoadLe16(e + f.col_order);
        c.fixed_offset = LoadLe16(e + f.col_fixed_offset);
        c.def.size = LoadLe16(e + f.col_size);
        const std::uint8_t flags = e[f.col_flags];
        c.fixed = (flags & kFlagFixed) != 0;
        c.def.auto_number = (flags & (kFlagAutoLong | kFlagAutoGuid)) != 0;
        if (c.def.type == ColumnType::kNumeric) {
            c.def.precision = e[f.col_precision];
            c.def.scale = e[f.col_scale];
        }
        c.width = static_cast<std::uint8_t>(FixedWidth(c.def.type));
    }
    pos = entries_end;
    for (std::uint32_t k = 0; k < col_count; ++k) {
        if (pos + f.name_length_size > size) return errors::ColumnNameCut(path, where);
        const std::uint32_t len = f.name_length_size == 1 ? b[pos] : LoadLe16(b + pos);
        pos += f.name_length_size;
        if (pos + len > size) return errors::ColumnNameCut(path, where);
        Status st = names.Decode(b + pos, len, def.columns[k].def.name);
        if (!st.ok()) return errors::BadColumnName(path, where, st);
        pos += len;
    }
    // The checks below are what the row decoder relies on without looking again: a variable
    // column has a slot in the offset table, a fixed one at least the width of its type, and its
    // number a bit in the null mask.
    std::uint32_t variable = 0;
    for (const ColumnLayout& c : def.columns) variable += c.fixed ? 0 : 1;
    // The count includes deleted variable columns, so it may be higher, never lower.
    if (variable > def.var_cols) {
        return errors::VariableColumnsMismatch(path, where, def.var_cols, variable);
    }
    for (const ColumnLayout& c : def.columns) {
        const std::uint32_t width = FixedWidth(c.def.type);
        if (c.fixed && width != 0 && c.def.size < width) {
            return errors::ColumnSizeMismatch(path, where, c.def.name, c.def.size);
        }
        if (c.number >= def.max_cols && def.max_cols != 0) {
            return errors::ColumnNumberOutOfRange(path, where, c.def.name);
        }
    }
    // Callers see the columns in the order the table shows them (their position field), which
    // need not be the order of the entries.
    std::stable_sort(
        def.columns.begin(), def.columns.end(),
        [](const ColumnLayout& a, const ColumnLayout& b) { return a.order < b.order; });
    return def;
}

}  // namespace jet::mdb
