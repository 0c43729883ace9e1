// DataPage: the row directory of a data page (type 0x01), shared by table rows, long values and
// usage maps: a count of 2-byte slots, each the offset of a row stored downwards from the page end.
#pragma once

#include <cstdint>

#include "jet/mdb/JetFormat.h"

namespace jet::mdb {

constexpr std::uint8_t kDataPageType = 0x01;

struct RowSlot {
    std::uint32_t start = 0;  // first byte of the row on the page
    std::uint32_t end = 0;    // one past its last byte
    bool deleted = false;
    bool overflow = false;  // the row holds only a pointer to where the row now lives
};

// Number of slots on the page; nullptr when the directory fits the page, else what is wrong.
const char* RowSlotCount(const JetFormat& f, const std::uint8_t* page, std::uint32_t* count);
// Bounds of slot `row` (< count). Deleted slots come back with deleted set and unchecked
// bounds unless `check_deleted` (a row moved to another page keeps its data under a slot marked
// deleted); otherwise nullptr means the row lies inside the page after the directory.
const char* LocateRow(const JetFormat& f, const std::uint8_t* page, std::uint32_t count,
                      std::uint32_t row, RowSlot* out, bool check_deleted = false);

}  // namespace jet::mdb
