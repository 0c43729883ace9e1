// DataBlock: accessors for one data block of a .DB (or .PX) file held in memory: the 6-byte
// header (next block, previous block, offset of the last record) and the records after it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/Coding.h"

namespace jet::paradox {

struct DataBlock {
    std::vector<std::uint8_t> bytes;

    std::uint16_t next() const { return base::LoadLe16(&bytes[0]); }
    std::uint16_t prev() const { return base::LoadLe16(&bytes[2]); }
    void set_next(std::uint16_t n) { base::StoreLe16(&bytes[0], n); }
    void set_prev(std::uint16_t n) { base::StoreLe16(&bytes[2], n); }
    // Records in use; -1 when the last-record offset cannot belong to a block of this shape.
    int count(int record_size) const {
        return CountOf(&bytes[0], record_size, static_cast<int>(bytes.size()));
    }
    void set_count(int n, int record_size) {
        base::StoreLe16(&bytes[4], static_cast<std::uint16_t>(
                                       static_cast<std::int16_t>((n - 1) * record_size)));
    }
    std::uint8_t* record(int slot, int record_size) { return &bytes[6 + slot * record_size]; }
    const std::uint8_t* record(int slot, int record_size) const {
        return &bytes[6 + slot * record_size];
    }

    // The record count a block header announces (see count()).
    static int CountOf(const std::uint8_t* head, int record_size, int block_size) {
        const int last = static_cast<std::int16_t>(base::LoadLe16(head + 4));
        if (last < 0) return 0;
        if (last % record_size != 0) return -1;
        const int n = last / record_size + 1;
        if (6 + n * record_size > block_size) return -1;
        return n;
    }
};

}  // namespace jet::paradox
