// Row directory of Jet data pages.
#include "jet/mdb/internal/DataPage.h"

#include "base/Coding.h"

namespace jet::mdb {
using base::LoadLe16;

errors::Fault RowSlotCount(const JetFormat& f, const std::uint8_t* page, std::uint32_t* count) {
    const std::uint32_t n = LoadLe16(page + f.data_row_count);
    if (f.data_first_slot + 2 * n > f.page_size) return errors::Fault::kTooManyRows;
    *count = n;
    return errors::Fault::kNone;
}

}  // namespace jet::mdb
