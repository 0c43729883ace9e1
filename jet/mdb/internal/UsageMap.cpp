// Usage maps of type 0 (a start page and a bitmap in the row) and type 1 (a list of map pages,
// each a bitmap over a fixed range of pages).
#include "jet/mdb/internal/UsageMap.h"

#include "base/Coding.h"
#include "jet/mdb/internal/DataPage.h"
#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::LoadLe32;
using base::Result;
using errors::Fault;

namespace {
constexpr std::uint8_t kInlineMap = 0x00;
constexpr std::uint8_t kMapPages = 0x01;
constexpr std::uint8_t kMapPageType = 0x05;
constexpr std::uint32_t kMapPageHeader = 4;

// Adds the page of every set bit; false when one lies beyond the file.
bool CollectBits(const std::uint8_t* bits, std::size_t n, std::uint64_t first,
                 std::uint32_t page_count, std::vector<std::uint32_t>& out) {
    for (std::size_t k = 0; k < n; ++k) {
        std::uint8_t b = bits[k];
        while (b != 0) {
            const int bit = __builtin_ctz(b);
            b = static_cast<std::uint8_t>(b & (b - 1));
            const std::uint64_t page = first + k * 8 + static_cast<std::uint64_t>(bit);
            if (page >= page_count) return false;
            out.push_back(static_cast<std::uint32_t>(page));
        }
    }
    return true;
}
}  // namespace

Result<std::vector<std::uint32_t>> ReadUsageMap(PageFile& file, const JetFormat& f,
                                                std::uint32_t pointer, const std::string& what) {
    const std::string& path = file.path();
    const auto [map_page, map_row] = SplitRowPointer(pointer);
    const std::string where = errors::UsageMapPlace(what, map_page);
    std::vector<std::uint8_t> page(f.page_size);
    RETURN_IF_ERROR(file.Read(map_page, page.data()));
    std::uint32_t count = 0;
    Fault bad =
        page[0] == kDataPageType ? RowSlotCount(f, page.data(), &count) : Fault::kNotADataPage;
    if (bad == Fault::kNone && map_row >= count) bad = Fault::kNoRowThere;
    RowSlot slot;
    if (bad == Fault::kNone) bad = LocateRow(f, page.data(), count, map_row, &slot);
    if (bad == Fault::kNone && (slot.deleted || slot.end - slot.start < 1))
        bad = Fault::kRowDeleted;
    if (bad != Fault::kNone) return errors::BadUsageMap(path, where, bad);

    const std::uint8_t* row = page.data() + slot.start;
    const std::size_t len = slot.end - slot.start;
    std::vector<std::uint32_t> pages;
    if (row[0] == kInlineMap) {
        if (len < 5) return errors::BadUsageMap(path, where, Fault::kRowTooShort);
        if (!CollectBits(row + 5, len - 5, LoadLe32(row + 1), file.page_count(), pages)) {
            return errors::UsageMapPastFile(path, where);
        }
    } else if (row[0] == kMapPages) {
        const std::uint64_t per_page = static_cast<std::uint64_t>(f.page_size - kMapPageHeader) * 8;
        std::vector<std::uint8_t> bits(f.page_size);
        for (std::size_t j = 0; 1 + 4 * j + 4 <= len; ++j) {
            const std::uint32_t p = LoadLe32(row + 1 + 4 * j);
            if (p == 0) continue;
            RETURN_IF_ERROR(file.Read(p, bits.data()));
            if (bits[0] != kMapPageType) {
                return errors::NotAMapPage(path, where, p);
            }
            if (!CollectBits(bits.data() + kMapPageHeader, f.page_size - kMapPageHeader,
                             j * per_page, file.page_count(), pages)) {
                return errors::UsageMapPastFile(path, where);
            }
        }
    } else {
        return errors::UnknownMapKind(path, where, row[0]);
    }
    return pages;
}

}  // namespace jet::mdb
