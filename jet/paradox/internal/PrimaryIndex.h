// PrimaryIndex: the .PX file of a keyed table, a tree whose lowest level holds, for each data
// block in chain order, the key of its first record, its number and its record count. Built
// whole from the data blocks after every change (root first, one chain through the blocks of
// every level, the header counting the records of all levels; see FORMAT.md), and read back
// from the root (with every link checked) to look a key up or to check that it is in step with
// the .DB.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Status.h"
#include "jet/paradox/internal/TableHeader.h"

namespace jet::paradox {

struct IndexEntry {
    std::string key;  // the encoded key fields of the block's first record
    std::uint16_t block = 0;
    std::uint16_t count = 0;
};

// One leaf entry as its holder keeps it: `key` points at the encoded key fields.
struct LeafEntry {
    const std::uint8_t* key = nullptr;
    std::uint16_t block = 0;
    std::uint16_t count = 0;
};

// The complete .PX file for a table with `header`'s key fields and `n` leaf entries in chain
// order, the i-th given by leaf(i) (so that the caller need not copy its chain to build it).
std::vector<std::uint8_t> BuildPrimaryIndex(const TableHeader& header, std::size_t n,
                                            const std::function<LeafEntry(std::size_t)>& leaf);
// The same from entries held as IndexEntry values.
std::vector<std::uint8_t> BuildPrimaryIndex(const TableHeader& header,
                                            const std::vector<IndexEntry>& leaves);

// Reads the leaf entries of a .PX file in key order; kCorrupt naming `path` on a bad file.
base::Result<std::vector<IndexEntry>> ReadPrimaryIndex(const std::vector<std::uint8_t>& file,
                                                       const TableHeader& header,
                                                       const std::string& path);

}  // namespace jet::paradox
