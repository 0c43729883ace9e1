// LongValueStore: single-page values share pages; chains get pages of their own, allocated in
// order so that a chain reads forwards through the file.
#include "tools/mkmdb/LongValueStore.h"

#include <vector>

namespace mkmdb {

namespace {
constexpr std::uint32_t kInlineFlag = 0x80000000u;
constexpr std::uint32_t kSinglePageFlag = 0x40000000u;
// A full chain page keeps 4 bytes free after its offset slot, as the engine's own files do.
constexpr std::size_t kChainSlackJet4 = 4;
}  // namespace

LongValueField InlineLongValueField(std::size_t length) {
    LongValueField f{};
    Put32(f.data(), static_cast<std::uint32_t>(length) | kInlineFlag);
    return f;
}

LongValueStore::LongValueStore(const JetFormat& format, PageFile& file)
    : f_(format), file_(file), shared_(format, 0, true) {}

base::Status LongValueStore::CloseShared() {
    if (shared_.empty()) return base::Status::Ok();
    if (shared_.free_space() > 2) free_.Add(shared_number_);
    return file_.Write(shared_number_, shared_.Take());
}

base::Result<LongValueField> LongValueStore::Store(std::string_view bytes) {
    LongValueField field{};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() <= f_.max_row()) {
        if (!shared_.Fits(bytes.size())) {
            RETURN_IF_ERROR(CloseShared());
        }
        if (shared_.empty()) {
            shared_number_ = file_.Allocate();
            used_.Add(shared_number_);
        }
        const std::uint8_t row = shared_.Add(data, bytes.size());
        Put32(field.data(), static_cast<std::uint32_t>(bytes.size()) | kSinglePageFlag);
        Put32(field.data() + 4, shared_number_ << 8 | row);
        return field;
    }
    // A chain: every page but the last is full.
    const std::size_t slack = f_.jet4() ? kChainSlackJet4 : 0;
    const std::size_t chunk = f_.max_row() - slack - 4;
    const std::size_t pages = (bytes.size() + chunk - 1) / chunk;
    std::vector<std::uint32_t> numbers(pages);
    for (std::size_t i = 0; i < pages; ++i) {
        numbers[i] = file_.Allocate();
        used_.Add(numbers[i]);
    }
    std::vector<std::uint8_t> row;
    for (std::size_t i = 0; i < pages; ++i) {
        const std::size_t at = i * chunk;
        const std::size_t n = std::min(chunk, bytes.size() - at);
        row.assign(4, 0);
        if (i + 1 < pages) Put32(row.data(), numbers[i + 1] << 8);
        row.insert(row.end(), data + at, data + at + n);
        DataPage page(f_, 0, true);
        page.Add(row.data(), row.size());
        if (i + 1 == pages && page.free_space() > 2) free_.Add(numbers[i]);
        RETURN_IF_ERROR(file_.Write(numbers[i], page.Take()));
    }
    Put32(field.data(), static_cast<std::uint32_t>(bytes.size()));
    Put32(field.data() + 4, numbers[0] << 8);
    return field;
}

base::Status LongValueStore::Finish() { return CloseShared(); }

}  // namespace mkmdb
