// UsageMap: the list of pages that a table owns, read from its usage map (a bitmap held in a row,
// either inline or spread over map pages of type 0x05).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Status.h"
#include "jet/mdb/internal/JetFormat.h"
#include "jet/mdb/internal/PageFile.h"

namespace jet::mdb {

// The pages, ascending, that the map at row pointer `pointer` (page << 8 | row) marks. `what`
// names the owner in messages. Every page listed lies inside the file.
base::Result<std::vector<std::uint32_t>> ReadUsageMap(PageFile& file, const JetFormat& format,
                                                      std::uint32_t pointer,
                                                      const std::string& what);

}  // namespace jet::mdb
