// DataPage: the row directory of a data page (type 0x01), shared by table rows, long values and
// usage maps: a count of 2-byte slots, each the offset of a row stored downwards from the page end.
#pragma once

#include <cstdint>

#include "base/Coding.h"
#include "jet/mdb/internal/JetFormat.h"
#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {

constexpr std::uint8_t kDataPageType = 0x01;

// Where a row stands, as Jet points at one in 32 bits (a "row pointer"): the page number above,
// the row's slot on that page in the low byte.
struct RowPointer {
    std::uint32_t page = 0;
    std::uint32_t row = 0;
};
inline RowPointer SplitRowPointer(std::uint32_t pointer) { return {pointer >> 8, pointer & 0xFF}; }

struct RowSlot {
    std::uint32_t start = 0;  // first byte of the row on the page
    std::uint32_t end = 0;    // one past its last byte
    bool deleted = false;
    bool overflow = false;  // the row holds only a pointer to where the row now lives
};

// Number of slots on the page; kNone when the directory fits the page.
errors::Fault RowSlotCount(const JetFormat& f, const std::uint8_t* page, std::uint32_t* count);
// Bounds of slot `row` (< count). Deleted slots come back with deleted set and unchecked
// bounds unless `check_deleted` (a row moved to another page keeps its data under a slot marked
// deleted); otherwise kNone means the row lies inside the page after the directory.
inline errors::Fault LocateRow(const JetFormat& f, const std::uint8_t* page, std::uint32_t count,
                               std::uint32_t row, RowSlot* out, bool check_deleted = false) {
    constexpr std::uint16_t kDeleted = 0x8000;
    constexpr std::uint16_t kOverflow = 0x4000;
    constexpr std::uint16_t kOffsetMask = 0x1FFF;
    const std::uint16_t raw = base::LoadLe16(page + f.data_first_slot + 2 * row);
    out->deleted = (raw & kDeleted) != 0;
    out->overflow = (raw & kOverflow) != 0;
    out->start = raw & kOffsetMask;
    out->end = row == 0 ? f.page_size
                        : (base::LoadLe16(page + f.data_first_slot + 2 * (row - 1)) & kOffsetMask);
    if (out->deleted && !check_deleted) return errors::Fault::kNone;
    if (out->start < f.data_first_slot + 2 * count || out->start >= out->end ||
        out->end > f.page_size) {
        return errors::Fault::kRowOutsidePage;
    }
    return errors::Fault::kNone;
}

}  // namespace jet::mdb
