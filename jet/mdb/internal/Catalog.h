// Catalog: the user tables of a Jet file, read from its system table of objects (whose
// definition is always on page 2).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Status.h"
#include "jet/mdb/internal/JetFile.h"

namespace jet::mdb {

struct CatalogEntry {
    std::u16string name;
    std::uint32_t tdef_page = 0;
};

// Local user tables (not system, not hidden, not linked), in catalogue order.
base::Result<std::vector<CatalogEntry>> ReadUserTables(const std::shared_ptr<JetFile>& file);

}  // namespace jet::mdb
