// Memo and OLE values: inline, single-row and chained storage.
#include "jet/mdb/internal/LongValueReader.h"

#include <algorithm>
#include <cstring>

#include "base/Coding.h"
#include "jet/mdb/internal/DataPage.h"
#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::LoadLe32;
using base::Status;
using errors::Fault;

namespace {
constexpr std::uint32_t kHeaderSize = 12;
constexpr std::uint8_t kInline = 0x80;
constexpr std::uint8_t kSingleRow = 0x40;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFF;
constexpr std::uint32_t kReserveLimit = 1u << 20;
}  // namespace

LongValueReader::LongValueReader(PageFile& file, const JetFormat& format)
    : file_(file), f_(format), page_(format.page_size) {}

Status LongValueReader::LoadRow(std::uint32_t page, std::uint32_t row, const std::uint8_t** data,
                                std::uint32_t* len) {
    if (page == 0) return errors::LongValueAtPageZero();
    if (loaded_ != page) {
        loaded_ = 0;
        Status st = file_.Read(page, page_.data());
        if (!st.ok()) return st;
        loaded_ = page;
    }
    const std::uint8_t* pg = page_.data();
    if (pg[0] != kDataPageType || std::memcmp(pg + f_.data_tdef, "LVAL", 4) != 0) {
        return errors::NotALongValuePage(page);
    }
    std::uint32_t count = 0;
    Fault bad = RowSlotCount(f_, pg, &count);
    if (bad == Fault::kNone && row >= count) bad = Fault::kNoRowThere;
    RowSlot slot;
    if (bad == Fault::kNone) bad = LocateRow(f_, pg, count, row, &slot);
    if (bad == Fault::kNone && slot.deleted) bad = Fault::kRowDeleted;
    if (bad != Fault::kNone) return errors::BadLongValueRow(page, row, bad);
    *data = pg + slot.start;
    *len = slot.end - slot.start;
    return Status::Ok();
}

Status LongValueReader::Read(const std::uint8_t* p, std::uint32_t n, std::string& out) {
    out.clear();
    if (n < kHeaderSize) return errors::LongValueReferenceTooShort(n);
    const std::uint32_t word = LoadLe32(p);
    const std::uint32_t length = word & kLengthMask;
    const std::uint8_t kind = p[3] & 0xC0;
    const std::uint32_t pointer = LoadLe32(p + 4);
    // No value is longer than the file it is stored in: a longer claim is damage, and it is
    // refused before any room is made for it.
    if (length > file_.file_size()) {
        return errors::LongValuePastFile(length);
    }
    if (kind == kInline) {
        if (length > n - kHeaderSize) return errors::InlineLongValuePastRow();
        out.assign(reinterpret_cast<const char*>(p + kHeaderSize), length);
        return Status::Ok();
    }
    if (length == 0) return Status::Ok();
    const std::uint8_t* data = nullptr;
    std::uint32_t len = 0;
    if (kind == kSingleRow) {
        const RowPointer at = SplitRowPointer(pointer);
        Status st = LoadRow(at.page, at.row, &data, &len);
        if (!st.ok()) return st;
        if (length > len) return errors::LongValueRowTooShort(at.page, at.row);
        out.assign(reinterpret_cast<const char*>(data), length);
        return Status::Ok();
    }
    if (kind != 0) return errors::UnknownLongValueKind();
    // The length is only a claim until the chain bears it out: grow with the data read.
    out.reserve(std::min<std::uint32_t>(length, kReserveLimit));
    visited_.clear();
    std::uint32_t next = pointer;
    while (out.size() < length) {
        if (next == 0) return errors::LongValueChainCut();
        if (!visited_.insert(next).second) return errors::LongValueChainLoop();
        const auto [page, row] = SplitRowPointer(next);
        Status st = LoadRow(page, row, &data, &len);
        if (!st.ok()) return st;
        if (len <= 4) return errors::LongValueRowEmpty(page, row);
        next = LoadLe32(data);
        const std::uint32_t take =
            std::min<std::uint32_t>(len - 4, length - static_cast<std::uint32_t>(out.size()));
        out.append(reinterpret_cast<const char*>(data + 4), take);
    }
    return Status::Ok();
}

}  // namespace jet::mdb
