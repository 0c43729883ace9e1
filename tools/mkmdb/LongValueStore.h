// LongValueStore: the long-value pages of one memo or OLE column. A value that fits on one page
// becomes a row of a shared long-value page; a longer one is cut into a chain of pages, each row
// starting with the pointer to the next. Returns the 12-byte field the data row keeps.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/Status.h"
#include "tools/mkmdb/DataPage.h"
#include "tools/mkmdb/JetFormat.h"
#include "tools/mkmdb/PageFile.h"
#include "tools/mkmdb/UsageMap.h"

namespace mkmdb {

using LongValueField = std::array<std::uint8_t, 12>;

// Longest value a long-value field can describe (its length has 24 bits for every reader).
constexpr std::size_t kMaxLongValue = 0xFFFFFF;

// The field of a value kept inside the row itself; the value's bytes follow it.
LongValueField InlineLongValueField(std::size_t length);

class LongValueStore {
  public:
    LongValueStore(const JetFormat& format, PageFile& file);

    // Writes `bytes` (at most kMaxLongValue) to long-value pages.
    base::Result<LongValueField> Store(std::string_view bytes);
    // Writes the shared page still open.
    base::Status Finish();

    const UsageMap& used() const { return used_; }
    const UsageMap& free() const { return free_; }

  private:
    base::Status CloseShared();

    const JetFormat& f_;
    PageFile& file_;
    DataPage shared_;
    std::uint32_t shared_number_ = 0;
    UsageMap used_;
    UsageMap free_;
};

}  // namespace mkmdb
