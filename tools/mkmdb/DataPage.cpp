// DataPage: filling a data page from both ends.
#include "tools/mkmdb/DataPage.h"

#include <cstring>

namespace mkmdb {

// Builds one page in memory from both ends: row bytes go down from the end while their offsets are
// collected in a vector, and Take writes the header and the offset table in one go. Fits must be
// asked before Add, which does not check.
DataPage::DataPage(const JetFormat& format, std::uint32_t owner, bool long_value)
    : f_(format),
      owner_(owner),
      long_value_(long_value),
      page_(format.page_size, 0),
      top_(format.page_size),
      free_(format.page_size - format.data_header) {}

bool DataPage::Fits(std::size_t length, std::size_t reserve) const {
    return offsets_.size() < kMaxRows && length + 2 + reserve <= free_;
}

std::uint8_t DataPage::Add(const std::uint8_t* row, std::size_t length) {
    // An empty Jet 4 page has 4096 - 14 = 4082 bytes free; a first row of 100 bytes starts at 3996
    // and, with its slot, leaves 3980.
    top_ -= length;
    std::memcpy(page_.data() + top_, row, length);
    offsets_.push_back(static_cast<std::uint16_t>(top_));
    free_ -= length + 2;
    return static_cast<std::uint8_t>(offsets_.size() - 1);
}

std::vector<std::uint8_t> DataPage::Take() {
    std::uint8_t* p = page_.data();
    p[0] = kPageData;
    p[1] = 0x01;
    Put16(p + 2, static_cast<std::uint32_t>(free_));
    if (long_value_) {
        std::memcpy(p + 4, "LVAL", 4);
    } else {
        Put32(p + 4, owner_);
    }
    const std::size_t count_at = f_.data_header - 2;  // Jet 4 has 4 more bytes before the count
    Put16(p + count_at, static_cast<std::uint32_t>(offsets_.size()));
    for (std::size_t i = 0; i < offsets_.size(); ++i) {
        Put16(p + f_.data_header + 2 * i, offsets_[i]);
    }
    std::vector<std::uint8_t> out(f_.page_size, 0);
    // Leaves a zeroed page behind, so the builder can be filled again without old bytes.
    out.swap(page_);
    offsets_.clear();
    top_ = f_.page_size;
    free_ = f_.page_size - f_.data_header;
    return out;
}

}  // namespace mkmdb
