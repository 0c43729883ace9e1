// Memo and OLE values: inline, single-row and chained storage.
#include "jet/mdb/internal/LongValueReader.h"

#include <algorithm>
#include <cstring>

#include "base/Coding.h"
#include "jet/mdb/internal/DataPage.h"

namespace jet::mdb {
using base::Code;
using base::LoadLe32;
using base::Status;

namespace {
constexpr std::uint32_t kHeaderSize = 12;
constexpr std::uint8_t kInline = 0x80;
constexpr std::uint8_t kSingleRow = 0x40;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFF;
constexpr std::uint32_t kReserveLimit = 1u << 20;

Status Bad(const std::string& what) { return Status(Code::kCorrupt, what); }
std::string At(std::uint32_t page, std::uint32_t row) {
    return "長い値のページ " + std::to_string(page) + " の行 " + std::to_string(row);
}
}  // namespace

LongValueReader::LongValueReader(PageFile& file, const JetFormat& format)
    : file_(file), f_(format), page_(format.page_size) {}

Status LongValueReader::LoadRow(std::uint32_t page, std::uint32_t row, const std::uint8_t** data,
                                std::uint32_t* len) {
    if (page == 0) return Bad("長い値の位置がページ 0 を指しています");
    if (loaded_ != page) {
        loaded_ = 0;
        Status st = file_.Read(page, page_.data());
        if (!st.ok()) return st;
        loaded_ = page;
    }
    const std::uint8_t* pg = page_.data();
    if (pg[0] != kDataPageType || std::memcmp(pg + f_.data_tdef, "LVAL", 4) != 0) {
        return Bad("ページ " + std::to_string(page) + " は長い値のページではありません");
    }
    std::uint32_t count = 0;
    const char* bad = RowSlotCount(f_, pg, &count);
    if (bad == nullptr && row >= count) bad = "指している行がありません";
    RowSlot slot;
    if (bad == nullptr) bad = LocateRow(f_, pg, count, row, &slot);
    if (bad == nullptr && slot.deleted) bad = "指している行は削除されています";
    if (bad != nullptr) return Bad(At(page, row) + ": " + bad);
    *data = pg + slot.start;
    *len = slot.end - slot.start;
    return Status::Ok();
}

Status LongValueReader::Read(const std::uint8_t* p, std::uint32_t n, std::string& out) {
    out.clear();
    if (n < kHeaderSize) return Bad("長い値の参照が短すぎます (" + std::to_string(n) + " バイト)");
    const std::uint32_t word = LoadLe32(p);
    const std::uint32_t length = word & kLengthMask;
    const std::uint8_t kind = p[3] & 0xC0;
    const std::uint32_t pointer = LoadLe32(p + 4);
    if (length > file_.file_size()) {
        return Bad("長い値の長さ (" + std::to_string(length) +
                   ") がファイルより大きくなっています");
    }
    if (kind == kInline) {
        if (length > n - kHeaderSize) return Bad("行の中の長い値が行からはみ出しています");
        out.assign(reinterpret_cast<const char*>(p + kHeaderSize), length);
        return Status::Ok();
    }
    if (length == 0) return Status::Ok();
    const std::uint8_t* data = nullptr;
    std::uint32_t len = 0;
    if (kind == kSingleRow) {
        Status st = LoadRow(pointer >> 8, pointer & 0xFF, &data, &len);
        if (!st.ok()) return st;
        if (length > len)
            return Bad(At(pointer >> 8, pointer & 0xFF) + " が値の長さより短くなっています");
        out.assign(reinterpret_cast<const char*>(data), length);
        return Status::Ok();
    }
    if (kind != 0) return Bad("長い値の種類が不明です");
    // The length is only a claim until the chain bears it out: grow with the data read.
    out.reserve(std::min<std::uint32_t>(length, kReserveLimit));
    visited_.clear();
    std::uint32_t next = pointer;
    while (out.size() < length) {
        if (next == 0) return Bad("長い値のページのつながりが途中で切れています");
        if (!visited_.insert(next).second) return Bad("長い値のページのつながりが循環しています");
        const std::uint32_t page = next >> 8;
        const std::uint32_t row = next & 0xFF;
        Status st = LoadRow(page, row, &data, &len);
        if (!st.ok()) return st;
        if (len <= 4) return Bad(At(page, row) + " に値がありません");
        next = LoadLe32(data);
        const std::uint32_t take =
            std::min<std::uint32_t>(len - 4, length - static_cast<std::uint32_t>(out.size()));
        out.append(reinterpret_cast<const char*>(data + 4), take);
    }
    return Status::Ok();
}

}  // namespace jet::mdb
