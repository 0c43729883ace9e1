// UsageMap: the two map forms. Bits run from the low-order bit of the first byte.
#include "tools/mkmdb/UsageMap.h"

#include <algorithm>
#include <string>

namespace mkmdb {

// Turns the collected page numbers into one map row. Pages that fit a single bitmap are stored in
// the row itself; otherwise the bits go to map pages that are allocated and written through the
// file, and the row holds their numbers, so encoding can make the file grow. Order and duplicates
// in the set do not matter, and an empty set gives an inline map with no bit set unless inverted.
base::Result<std::vector<std::uint8_t>> UsageMap::Encode(const JetFormat& f, PageFile& file,
                                                         bool inverted) const {
    std::vector<std::uint8_t> row(5 + f.map_row_bytes, 0);
    const std::uint32_t span = f.pages_per_inline_map();
    std::uint32_t lo = 0, hi = 0;
    if (!pages_.empty()) {
        lo = *std::min_element(pages_.begin(), pages_.end());
        hi = *std::max_element(pages_.begin(), pages_.end());
    }
    if (inverted || hi < span || hi - lo < span) {
        // Page 0 is the preferred start. With a span of 512, pages 600 to 700 start at 600, and
        // page 610 is bit 10: mask 0x04 in row byte 6.
        const std::uint32_t start = (inverted || hi < span) ? 0 : lo;
        row[0] = 0x00;
        Put32(&row[1], start);
        if (inverted) std::fill(row.begin() + 5, row.end(), 0xFF);
        for (std::uint32_t p : pages_) {
            if (p - start >= span) continue;  // only for the inverted form: beyond its reach
            const std::uint32_t bit = p - start;
            if (inverted) {
                row[5 + bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
            } else {
                row[5 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            }
        }
        return row;
    }
    const std::uint32_t per_page = f.pages_per_map_page();
    // Checked before the first allocation, so this failure leaves the file as it was.
    if (hi / per_page >= f.map_pointers()) {
        return base::Status(
            base::Code::kOutOfRange,
            "ファイルが大きすぎて使用ページ表に収まりません (ページ " + std::to_string(hi) +
                "、上限 " + std::to_string(std::uint64_t{per_page} * f.map_pointers() - 1) + ")");
    }
    row[0] = 0x01;
    for (std::uint32_t slot = lo / per_page; slot <= hi / per_page; ++slot) {
        std::vector<std::uint8_t> page(f.page_size, 0);
        page[0] = kPageUsageMap;
        page[1] = 0x01;
        bool any = false;
        for (std::uint32_t p : pages_) {
            if (p / per_page != slot) continue;
            const std::uint32_t bit = p % per_page;
            page[4 + bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
            any = true;
        }
        // A slot without pages gets no map page, and its pointer in the row stays 0.
        if (!any) continue;
        const std::uint32_t at = file.Allocate();
        RETURN_IF_ERROR(file.Write(at, page));
        Put32(&row[1 + 4 * slot], at);
    }
    return row;
}

}  // namespace mkmdb
