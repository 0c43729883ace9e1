// The row scan of a Jet table.
#include "jet/mdb/internal/TableCursor.h"

#include <algorithm>

#include "base/Coding.h"
#include "jet/mdb/internal/DataPage.h"
#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::Code;
using base::LoadLe32;
using base::Result;
using base::Status;
using base::TextCodec;
using base::Value;
using base::ValueType;
using errors::Fault;

namespace {
// At most this many bytes of pages are read with one call when they follow each other in the
// file: below 128 KiB, from where a read out of the page cache costs more per byte, and small
// enough to stay in the processor's second-level cache while its rows are taken apart.
constexpr std::size_t kReadBytes = std::size_t{64} << 10;
// A row moved more than this many times over is taken for a loop of pointers.
constexpr int kMaxMoves = 16;
}  // namespace

Result<std::unique_ptr<TableCursor>> TableCursor::Make(std::shared_ptr<JetFile> file, TableDef def,
                                                       std::vector<int> columns,
                                                       std::vector<std::uint32_t> pages,
                                                       std::string table, bool whole_table) {
    ASSIGN_OR_RETURN(const TextCodec* codec, file->Codec());
    return std::unique_ptr<TableCursor>(new TableCursor(std::move(file), std::move(def),
                                                        std::move(columns), std::move(pages),
                                                        std::move(table), codec, whole_table));
}

Status RowCountStatus(const std::string& path, const std::string& table, std::uint64_t expected,
                      std::uint64_t seen) {
    if (seen == expected) return Status::Ok();
    return errors::RowCountMismatch(path, table, expected, seen);
}

TableCursor::TableCursor(std::shared_ptr<JetFile> file, TableDef def, std::vector<int> columns,
                         std::vector<std::uint32_t> pages, std::string table,
                         const TextCodec* codec, bool whole_table)
    : file_(std::move(file)),
      f_(file_->format()),
      def_(std::move(def)),
      pages_(std::move(pages)),
      table_(std::move(table)),
      codec_(codec),
      cracker_(f_, def_),
      decoder_(file_->pages(), f_, codec_),
      whole_table_(whole_table) {
    wanted_.reserve(columns.size());
    for (int k : columns) wanted_.push_back(&def_.columns[static_cast<std::size_t>(k)]);
}

Status TableCursor::RowError(std::string_view what) const {
    return errors::CorruptRow(file_->path(), table_, page_no_, slot_ - 1, moved_, what);
}

Status TableCursor::RowError(Fault fault) const { return RowError(errors::Describe(fault)); }

Status TableCursor::FollowOverflow(const std::uint8_t* slot_row, std::uint32_t len,
                                   const std::uint8_t** row, std::uint32_t* row_len) {
    overflow_.resize(f_.page_size);
    for (int hop = 0; hop < kMaxMoves; ++hop) {
        if (len < 4) return RowError(Fault::kMovePointerTooShort);
        const auto [page, r] = SplitRowPointer(LoadLe32(slot_row));
        moved_ = errors::MovedPlace(page, r);
        RETURN_IF_ERROR(file_->pages().Read(page, overflow_.data()));
        const std::uint8_t* pg = overflow_.data();
        if (pg[0] != kDataPageType || LoadLe32(pg + f_.data_tdef) != def_.page) {
            return RowError(Fault::kMovedOutOfTable);
        }
        std::uint32_t count = 0;
        Fault bad = RowSlotCount(f_, pg, &count);
        if (bad == Fault::kNone && r >= count) bad = Fault::kNoRowThere;
        RowSlot s;
        if (bad == Fault::kNone) bad = LocateRow(f_, pg, count, r, &s, true);
        if (bad != Fault::kNone) return RowError(bad);
        // The row at the new place is marked deleted (so that the pass over its page skips
        // it); only a further move flag sends us on.
        if (!s.overflow) {
            *row = pg + s.start;
            *row_len = s.end - s.start;
            return Status::Ok();
        }
        slot_row = pg + s.start;
        len = s.end - s.start;
    }
    return RowError(Fault::kMoveLoop);
}

Status TableCursor::ColumnError(const ColumnLayout& c, std::string_view what) const {
    return RowError(errors::ColumnLabel(c.def.name) + ": " + std::string(what));
}

Result<bool> TableCursor::NextPage() {
    const std::uint32_t ps = f_.page_size;
    const std::size_t read_pages = std::max<std::size_t>(1, kReadBytes / ps);
    while (next_page_ < pages_.size()) {
        const std::size_t k = next_page_++;
        if (k >= read_first_ + read_count_ || k < read_first_) {
            std::size_t n = 1;
            while (n < read_pages && k + n < pages_.size() && pages_[k + n] == pages_[k] + n) ++n;
            buffer_.resize(n * ps);
            RETURN_IF_ERROR(
                file_->pages().ReadPages(pages_[k], static_cast<std::uint32_t>(n), buffer_.data()));
            read_first_ = k;
            read_count_ = n;
        }
        const std::uint8_t* pg = buffer_.data() + (k - read_first_) * ps;
        // The map also lists the table's long-value and index pages: only its data pages hold rows.
        if (pg[0] != kDataPageType || LoadLe32(pg + f_.data_tdef) != def_.page) continue;
        page_ = pg;
        page_no_ = pages_[k];
        slot_ = 0;
        if (const Fault bad = RowSlotCount(f_, pg, &slot_count_); bad != Fault::kNone) {
            return errors::CorruptPage(file_->path(), page_no_, bad);
        }
        return true;
    }
    return false;
}

Result<bool> TableCursor::Next(std::vector<Value>& row) {
    std::size_t n = 0;
    RETURN_IF_ERROR(NextRows(std::span(&row, 1), n));
    return n == 1;
}

// A failure is kept: the rows after a damaged one are never handed out, however often the
// caller asks again.
Status TableCursor::NextRows(std::span<std::vector<Value>> rows, std::size_t& n) {
    n = 0;
    if (!failed_.ok()) return failed_;
    for (; n < rows.size(); ++n) {
        Result<bool> more = Step(rows[n]);
        if (!more.ok()) {
            failed_ = more.status();
            return failed_;
        }
        if (!*more) break;
    }
    return Status::Ok();
}

Result<bool> TableCursor::Step(std::vector<Value>& row) {
    if (done_) return false;
    row.resize(wanted_.size());
    for (;;) {
        if (page_ == nullptr || slot_ >= slot_count_) {
            ASSIGN_OR_RETURN(bool more, NextPage());
            if (!more) {
                done_ = true;
                if (whole_table_) {
                    RETURN_IF_ERROR(
                        RowCountStatus(file_->path(), table_, def_.row_count, rows_seen_));
                }
                return false;
            }
            continue;
        }
        RowSlot s;
        const std::uint32_t slot = slot_++;
        if (const Fault bad = LocateRow(f_, page_, slot_count_, slot, &s); bad != Fault::kNone) {
            return RowError(bad);
        }
        if (s.deleted) continue;
        const std::uint8_t* data = page_ + s.start;
        std::uint32_t len = s.end - s.start;
        moved_.clear();
        if (s.overflow) RETURN_IF_ERROR(FollowOverflow(data, len, &data, &len));
        if (const Fault bad = cracker_.Crack(data, len); bad != Fault::kNone) return RowError(bad);
        // One row more than the definition records is reported at once rather than at the end,
        // so that a copy stops at the first row the definition does not account for.
        if (++rows_seen_ > def_.row_count && whole_table_) {
            return RowCountStatus(file_->path(), table_, def_.row_count, rows_seen_);
        }
        for (std::size_t k = 0; k < wanted_.size(); ++k) {
            const ColumnLayout& c = *wanted_[k];
            Value& v = row[k];
            // A Boolean is its null-mask bit and takes no bytes; it is never NULL.
            if (c.def.type == ColumnType::kBoolean) {
                v.type = ValueType::kBool;
                v.i = cracker_.MaskBit(c) ? 1 : 0;
                continue;
            }
            if (!cracker_.MaskBit(c)) {
                v.type = ValueType::kNull;
                continue;
            }
            const std::uint8_t* p = nullptr;
            std::uint32_t n = 0;
            bool absent = false;
            if (const Fault bad = cracker_.Slice(c, &p, &n, &absent); bad != Fault::kNone) {
                return ColumnError(c, errors::Describe(bad));
            }
            if (absent) {
                v.type = ValueType::kNull;
                continue;
            }
            Status st = decoder_.Decode(c, p, n, v);
            if (!st.ok()) {
                if (st.code() != Code::kCorrupt) {
                    return errors::ValueFailed(st, file_->path(), table_, c.def.name);
                }
                return ColumnError(c, st.message());
            }
        }
        return true;
    }
}

}  // namespace jet::mdb
