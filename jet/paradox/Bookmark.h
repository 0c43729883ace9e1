// Bookmark: the name of a row of a table between reading it and changing it (its data block and
// its slot in that block), and the one place where such a name is made and taken apart.
#pragma once

#include <cassert>
#include <cstdint>
#include <optional>

namespace jet::paradox {

// Stable for a row until the row is changed or deleted.
using Bookmark = std::uint64_t;

// Where a bookmark points: a data block (numbered from 1) and a record slot in it (from 0).
struct RowPlace {
    std::uint16_t block = 0;
    int slot = 0;
};

// The bookmark of `slot` (0 to 65,535) of data block `block` (1 or more).
inline Bookmark MakeBookmark(std::uint16_t block, int slot) {
    assert(block >= 1 && slot >= 0 && slot <= 0xFFFF);
    return (static_cast<Bookmark>(block) << 16) | static_cast<Bookmark>(slot);
}

// The place a bookmark names; nullopt for a value MakeBookmark never makes (block 0, or bits set
// above the block's). Whether the block holds that slot is for the caller, who knows the block.
inline std::optional<RowPlace> SplitBookmark(Bookmark bm) {
    const auto block = static_cast<std::uint16_t>(bm >> 16);
    if ((bm >> 32) != 0 || block == 0) return std::nullopt;
    return RowPlace{block, static_cast<int>(bm & 0xFFFF)};
}

}  // namespace jet::paradox
