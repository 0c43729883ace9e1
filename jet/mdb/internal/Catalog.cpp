// Reading the object catalogue: rows of type "table" whose flags mark neither a system nor a
// hidden object.
#include "jet/mdb/internal/Catalog.h"

#include "jet/mdb/internal/MdbErrors.h"
#include "jet/mdb/internal/TableCursor.h"
#include "jet/mdb/internal/UsageMap.h"

namespace jet::mdb {
using base::Result;
using base::TextCodec;
using base::Value;
using base::ValueType;

namespace {
constexpr std::uint32_t kCatalogPage = 2;
constexpr std::int64_t kLocalTable = 1;
constexpr std::uint32_t kSystemFlags = 0x80000002u;
const char kCatalogName[] = "MSysObjects";

int FindColumn(const TableDef& def, std::u16string_view name) {
    for (std::size_t k = 0; k < def.columns.size(); ++k) {
        if (def.columns[k].def.name == name) return static_cast<int>(k);
    }
    return -1;
}
}  // namespace

Result<std::vector<CatalogEntry>> ReadUserTables(const std::shared_ptr<JetFile>& file) {
    ASSIGN_OR_RETURN(const TextCodec* codec, file->Codec());
    JetTextDecoder names(codec);
    ASSIGN_OR_RETURN(TableDef def, ReadTableDef(file->pages(), file->format(), kCatalogPage, names,
                                                kCatalogName));
    const int id = FindColumn(def, u"Id");
    const int name = FindColumn(def, u"Name");
    const int type = FindColumn(def, u"Type");
    const int flags = FindColumn(def, u"Flags");
    if (id < 0 || name < 0 || type < 0 || flags < 0) {
        return errors::CatalogColumnsMissing(file->path());
    }
    ASSIGN_OR_RETURN(std::vector<std::uint32_t> pages,
                     ReadUsageMap(file->pages(), file->format(), def.used_pages,
                                  errors::TableLabel(kCatalogName)));
    ASSIGN_OR_RETURN(std::unique_ptr<TableCursor> cursor,
                     TableCursor::Make(file, std::move(def), {id, name, type, flags},
                                       std::move(pages), kCatalogName));
    std::vector<CatalogEntry> out;
    std::vector<Value> row;
    for (;;) {
        ASSIGN_OR_RETURN(bool more, cursor->Next(row));
        if (!more) break;
        // A catalogue row without an id, a name or a type names nothing a statement can read;
        // such rows (and other kinds of object, and system tables) are passed over.
        if (row[0].type != ValueType::kInt || row[1].type != ValueType::kText ||
            row[2].type != ValueType::kInt) {
            continue;
        }
        const auto f = row[3].type == ValueType::kInt ? static_cast<std::uint32_t>(row[3].i) : 0u;
        if ((row[2].i & 0x7F) != kLocalTable || (f & kSystemFlags) != 0) continue;
        out.push_back(
            CatalogEntry{row[1].text, static_cast<std::uint32_t>(row[0].i) & 0x00FFFFFFu});
    }
    return out;
}

}  // namespace jet::mdb
