// Row directory of Jet data pages.
#include "jet/mdb/DataPage.h"

#include "base/Coding.h"
#include "jet/Foundation.h"

namespace jet::mdb {

namespace {
constexpr std::uint16_t kDeleted = 0x8000;
constexpr std::uint16_t kOverflow = 0x4000;
constexpr std::uint16_t kOffsetMask = 0x1FFF;
}  // namespace

const char* RowSlotCount(const JetFormat& f, const std::uint8_t* page, std::uint32_t* count) {
    const std::uint32_t n = LoadLe16(page + f.data_row_count);
    if (f.data_first_slot + 2 * n > f.page_size) return "行の数がページの大きさを超えています";
    *count = n;
    return nullptr;
}

const char* LocateRow(const JetFormat& f, const std::uint8_t* page, std::uint32_t count,
                      std::uint32_t row, RowSlot* out, bool check_deleted) {
    const std::uint16_t raw = LoadLe16(page + f.data_first_slot + 2 * row);
    out->deleted = (raw & kDeleted) != 0;
    out->overflow = (raw & kOverflow) != 0;
    out->start = raw & kOffsetMask;
    out->end =
        row == 0 ? f.page_size : (LoadLe16(page + f.data_first_slot + 2 * (row - 1)) & kOffsetMask);
    if (out->deleted && !check_deleted) return nullptr;
    if (out->start < f.data_first_slot + 2 * count || out->start >= out->end ||
        out->end > f.page_size) {
        return "行の位置がページの範囲外です";
    }
    return nullptr;
}

}  // namespace jet::mdb
