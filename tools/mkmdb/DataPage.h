// DataPage: one page of rows being filled (table rows, usage-map rows or long-value rows). Rows
// are placed from the end of the page towards its start; the offset table grows after the header.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mkmdb/JetFormat.h"

namespace mkmdb {

class DataPage {
  public:
    // owner: the table-definition page of the table the rows belong to; long_value pages carry
    // the mark "LVAL" in its place.
    DataPage(const JetFormat& format, std::uint32_t owner, bool long_value);

    // Whether a row of `length` bytes (and its offset slot) still fits, `reserve` bytes kept free.
    bool Fits(std::size_t length, std::size_t reserve = 0) const;
    // Adds a row that fits; returns its row number on the page.
    std::uint8_t Add(const std::uint8_t* row, std::size_t length);
    std::size_t row_count() const { return offsets_.size(); }
    std::size_t free_space() const { return free_; }
    bool empty() const { return offsets_.empty(); }
    // The finished page bytes; the builder is empty afterwards.
    std::vector<std::uint8_t> Take();

    static constexpr std::size_t kMaxRows = 255;  // a row pointer holds the row number in a byte

  private:
    const JetFormat& f_;
    std::uint32_t owner_;
    bool long_value_;
    std::vector<std::uint8_t> page_;
    std::vector<std::uint16_t> offsets_;
    std::size_t top_;  // where the last row added starts
    std::size_t free_;
};

}  // namespace mkmdb
