// UsageMap: a set of page numbers written as a usage-map row, inline (one bitmap with a start
// page) when the pages lie close enough together, else as a list of usage-map pages (type 5).
#pragma once

#include <cstdint>
#include <vector>

#include "base/Status.h"
#include "tools/mkmdb/JetFormat.h"
#include "tools/mkmdb/PageFile.h"

namespace mkmdb {

class UsageMap {
  public:
    void Add(std::uint32_t page) { pages_.push_back(page); }
    const std::vector<std::uint32_t>& pages() const { return pages_; }

    // The map row (5 + bitmap bytes). Writes the usage-map pages an indirect map needs.
    // `inverted` sets a bit for every page not in the set (the database's free-page map), inline
    // only.
    base::Result<std::vector<std::uint8_t>> Encode(const JetFormat& format, PageFile& file,
                                                   bool inverted = false) const;

  private:
    std::vector<std::uint32_t> pages_;
};

}  // namespace mkmdb
