// SystemTables: the catalogue's own tables as the engine creates them in a new database
// (MSysObjects, MSysACEs, MSysQueries, MSysRelationships) and the catalogue rows that describe
// the database, its containers and every table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Value.h"
#include "tools/mkmdb/JetFormat.h"
#include "tools/mkmdb/TableLayout.h"

namespace mkmdb {

struct SystemTable {
    std::u16string name;
    std::vector<ColumnSpec> columns;
};

// The four tables in the order of their definition pages (2, 3, 4, 5).
std::vector<SystemTable> SystemTableDefinitions(const JetFormat& format);

// Catalogue ids of the containers and of the database object.
constexpr std::int64_t kTablesContainer = 0x0F000001;

struct CatalogEntry {
    std::u16string name;
    std::uint32_t definition_page;  // the table's id
    bool system;
};

// MSysObjects rows (its 17 columns): the three containers, the database object, then one row per
// table. `created` is the OLE-date creation time as a timestamp in ms (see jet/base/DateTime.h).
std::vector<std::vector<base::Value>> CatalogRows(const std::vector<CatalogEntry>& tables,
                                                  std::int64_t created_ms);

}  // namespace mkmdb
