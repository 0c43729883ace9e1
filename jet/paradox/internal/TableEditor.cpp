// Block-level edits of a table (see TableEditor.h; block layout in FORMAT.md).
#include "jet/paradox/internal/TableEditor.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::Code;
using base::LoadLe16;
using base::LoadLe32;
using base::Result;
using base::Status;

namespace {
// The chain and its keys grow by this many blocks at a time. Doubling would leave up to half of
// them unused, which at the largest tables is more than the rest of an append's memory.
constexpr std::size_t kGrowthBlocks = 4096;
}  // namespace

const std::uint8_t* TableEditor::FirstKey(const Link& l) const {
    assert(static_cast<std::size_t>(l.block + 1) * key_bytes_ <= keys_.size());
    return keys_.data() + static_cast<std::size_t>(l.block) * key_bytes_;
}

void TableEditor::SetFirstKey(std::uint16_t block, const std::uint8_t* key) {
    if (key_bytes_ == 0) return;
    const std::size_t kb = static_cast<std::size_t>(key_bytes_);
    const std::size_t end = (static_cast<std::size_t>(block) + 1) * kb;
    if (keys_.size() < end) {
        // `key` never points into keys_ here: only a block the chain already holds copies its
        // key from another, and every such block has its place in keys_.
        const std::size_t step = kGrowthBlocks * kb;
        if (keys_.capacity() < end) keys_.reserve((end + step - 1) / step * step);
        keys_.resize(end);
    }
    std::memmove(keys_.data() + end - kb, key, kb);
}

void TableEditor::RoomForLink() {
    if (chain_.size() == chain_.capacity()) chain_.reserve(chain_.size() + kGrowthBlocks);
}

Status TableEditor::Corrupt(const std::string& what) const {
    return errors::CorruptTable(path_, what);
}

Status TableEditor::Load() {
    chain_.clear();
    records_ = 0;
    const int rs = h_.record_size;
    std::vector<bool> seen(h_.file_blocks + 1u, false);
    blob_fields_.clear();
    for (std::size_t i = 0; i < h_.schema.fields.size(); ++i) {
        if (IsBlobType(h_.schema.fields[i].type)) blob_fields_.push_back(static_cast<int>(i));
    }
    const bool check_values = !blob_fields_.empty() && tx_.blobs() != nullptr;
    unchecked_.assign(check_values ? h_.file_blocks + 1u : 0u, false);
    // A keyed table's blocks are looked at whole (they are in memory anyway, read ahead a run at
    // a time), so that every key is checked, not only those near the change: other programs
    // store keyed tables unsorted, and a write into one would store a key twice or misplace a row.
    const std::size_t look = key_bytes_ > 0 ? h_.block_size : kBlockHeaderSize;
    std::string greatest;  // the last key of the blocks before, along the chain
    std::uint16_t prev = 0;
    for (std::uint16_t n = h_.first_block; n != 0;) {
        if (n > h_.file_blocks || seen[n]) return Corrupt(errors::ChainBroken());
        seen[n] = true;
        if (check_values) unchecked_[n] = true;
        ASSIGN_OR_RETURN(const std::uint8_t* head, tx_.View(n, look));
        const int count = DataBlock::CountOf(head, rs, h_.block_size);
        if (count < 0) return Corrupt(errors::BlockCountInvalid(n));
        if (LoadLe16(head + 2) != prev) return Corrupt(errors::PreviousBlockInvalid(n));
        const std::uint8_t* first = head + kBlockHeaderSize;
        for (int j = 0; key_bytes_ > 0 && j < count; ++j) {
            const void* before =
                j > 0 ? static_cast<const void*>(first + (j - 1) * rs) : greatest.data();
            if ((j > 0 || !greatest.empty()) &&
                std::memcmp(first + j * rs, before, key_bytes_) <= 0) {
                return errors::KeysOutOfOrder(path_, n, j + 1);
            }
        }
        if (key_bytes_ > 0 && count > 0)
            greatest.assign(reinterpret_cast<const char*>(first + (count - 1) * rs), key_bytes_);
        RoomForLink();
        chain_.push_back({n, count});
        SetFirstKey(n, first);
        records_ += count;
        prev = n;
        n = LoadLe16(head);
    }
    if (records_ != h_.num_records)
        return Corrupt(errors::RowCountMismatch(h_.num_records, records_));
    for (std::uint16_t n = h_.first_free; n != 0;) {
        if (n > h_.file_blocks || seen[n]) return Corrupt(errors::FreeChainBroken());
        seen[n] = true;
        ASSIGN_OR_RETURN(const std::uint8_t* head, tx_.View(n, kBlockHeaderSize));
        n = LoadLe16(head);
    }
    // Empty blocks left in the chain would break the key search: take them out.
    for (std::size_t i = 0; i < chain_.size();) {
        if (chain_[i].count == 0 && chain_.size() > 1) {
            RETURN_IF_ERROR(DropEmpty(static_cast<int>(i)));
        } else {
            ++i;
        }
    }
    AssertChain();
    return RefreshLastKey();
}

Result<DataBlock*> TableEditor::Touch(std::uint16_t n) {
    ASSIGN_OR_RETURN(DataBlock * b, tx_.Modify(n));
    if (n < unchecked_.size() && unchecked_[n]) {
        unchecked_[n] = false;
        RETURN_IF_ERROR(CheckValues(n, *b));
    }
    return b;
}

// The block is about to be rewritten with its records kept: its damaged values would be passed
// on as if sound, and the write would report success on a broken table. Reading each value's
// block head in the memo file is cheap beside the write itself; the value bytes are not read.
Status TableEditor::CheckValues(std::uint16_t n, const DataBlock& b) {
    const int rs = h_.record_size;
    const int count = b.count(rs);
    for (int slot = 0; slot < count; ++slot) {
        const std::uint8_t* rec = b.record(slot, rs);
        for (int i : blob_fields_) {
            const FieldDef& f = h_.schema.fields[i];
            const std::uint8_t* p = rec + h_.offsets[i] + FieldBytes(f) - 10;
            const std::uint32_t pointer = LoadLe32(p), length = LoadLe32(p + 4);
            if (length == 0) continue;
            std::string why;
            if (pointer == 0) {
                // The value lies wholly in the record's leader, which must hold it.
                if (length > static_cast<std::uint32_t>(FieldBytes(f) - 10))
                    why = errors::MemoLengthInvalid();
            } else if (Status s = tx_.blobs()->Check(pointer, length); !s.ok()) {
                if (s.code() != Code::kCorrupt) return s;
                why = s.message();
            }
            if (!why.empty()) return errors::DamagedValueInBlock(path_, n, slot + 1, f.name, why);
        }
    }
    return Status::Ok();
}

Status TableEditor::RefreshLastKey() {
    last_key_.clear();
    if (key_bytes_ == 0 || chain_.empty() || chain_.back().count == 0) return Status::Ok();
    DataBlock b;
    RETURN_IF_ERROR(tx_.Read(chain_.back().block, b));
    last_key_.assign(
        reinterpret_cast<const char*>(b.record(chain_.back().count - 1, h_.record_size)),
        key_bytes_);
    return Status::Ok();
}

Status TableEditor::DropEmpty(int i) {
    const int rs = h_.record_size;
    if (i == 0) {
        // The first block stays; the second one's records move into it.
        ASSIGN_OR_RETURN(DataBlock * first, Touch(chain_[0].block));
        ASSIGN_OR_RETURN(DataBlock * second, Touch(chain_[1].block));
        const std::uint16_t after = second->next();
        std::copy(second->bytes.begin() + kBlockHeaderSize, second->bytes.end(),
                  first->bytes.begin() + kBlockHeaderSize);
        first->set_next(after);
        first->set_count(chain_[1].count, rs);
        if (after) {
            ASSIGN_OR_RETURN(DataBlock * a, Touch(after));
            a->set_prev(chain_[0].block);
        }
        chain_[0].count = chain_[1].count;
        SetFirstKey(chain_[0].block, FirstKey(chain_[1]));
        const std::uint16_t freed = chain_[1].block;
        chain_.erase(chain_.begin() + 1);
        return Free(freed);
    }
    ASSIGN_OR_RETURN(DataBlock * cur, Touch(chain_[i].block));
    const std::uint16_t next = cur->next();
    ASSIGN_OR_RETURN(DataBlock * p, Touch(chain_[i - 1].block));
    p->set_next(next);
    if (next) {
        ASSIGN_OR_RETURN(DataBlock * a, Touch(next));
        a->set_prev(chain_[i - 1].block);
    }
    const std::uint16_t freed = chain_[i].block;
    chain_.erase(chain_.begin() + i);
    return Free(freed);
}

Result<std::uint16_t> TableEditor::Allocate(DataBlock** out) {
    std::uint16_t n;
    if (h_.first_free != 0) {
        n = h_.first_free;
        ASSIGN_OR_RETURN(DataBlock * b, Touch(n));
        h_.first_free = b->next();
        *out = b;
    } else {
        if (h_.file_blocks >= kMaxBlocks) {
            return errors::TableFull(path_, std::int64_t{kMaxBlocks} * h_.RecordsPerBlock(),
                                     h_.RecordsPerBlock());
        }
        n = ++h_.file_blocks;
        ASSIGN_OR_RETURN(DataBlock * b, Touch(n));
        *out = b;
    }
    std::fill((*out)->bytes.begin(), (*out)->bytes.end(), 0);
    (*out)->set_count(0, h_.record_size);
    return n;
}

Status TableEditor::Free(std::uint16_t n) {
    ASSIGN_OR_RETURN(DataBlock * b, Touch(n));
    std::fill(b->bytes.begin(), b->bytes.end(), 0);
    b->set_next(h_.first_free);
    b->set_count(0, h_.record_size);
    h_.first_free = n;
    return Status::Ok();
}

int TableEditor::CompareWithLast(const std::uint8_t* key) const {
    if (records_ == 0) return 1;
    const int c = std::memcmp(key, last_key_.data(), key_bytes_);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int TableEditor::BlockFor(const std::uint8_t* key) const {
    // The last block whose first key is <= key (the first block when there is none).
    auto it = std::upper_bound(chain_.begin(), chain_.end(), key,
                               [this](const std::uint8_t* k, const Link& l) {
                                   return std::memcmp(k, FirstKey(l), key_bytes_) < 0;
                               });
    const int i = static_cast<int>(it - chain_.begin()) - 1;
    return i < 0 ? 0 : i;
}

int TableEditor::IndexOf(std::uint16_t block) const {
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (chain_[i].block == block) return static_cast<int>(i);
    }
    return -1;
}

Result<Bookmark> TableEditor::Append(const std::uint8_t* rec) {
    RETURN_IF_ERROR(AppendRun(rec, 1));
    return MakeBookmark(chain_.back().block, chain_.back().count - 1);
}

Status TableEditor::AppendRun(const std::uint8_t* recs, std::size_t n) {
    if (n == 0) return Status::Ok();
    const int rs = h_.record_size;
    const int per_block = h_.RecordsPerBlock();
    while (n > 0) {
        DataBlock* b = nullptr;
        if (chain_.empty()) {
            ASSIGN_OR_RETURN(std::uint16_t first, Allocate(&b));
            RoomForLink();
            chain_.push_back({first, 0});
        } else {
            Link& tail = chain_.back();
            ASSIGN_OR_RETURN(b, Touch(tail.block));
            if (tail.count >= per_block) {
                DataBlock* nb = nullptr;
                const std::uint16_t old = tail.block;
                ASSIGN_OR_RETURN(std::uint16_t next, Allocate(&nb));
                b->set_next(next);
                nb->set_prev(old);
                RETURN_IF_ERROR(tx_.Flush(old));
                RoomForLink();
                chain_.push_back({next, 0});
                b = nb;
            }
        }
        // As many records as the tail block still has room for, with one copy.
        Link& tail = chain_.back();
        const std::size_t k = std::min(n, static_cast<std::size_t>(per_block - tail.count));
        std::memcpy(b->record(tail.count, rs), recs, k * rs);
        if (tail.count == 0) SetFirstKey(tail.block, recs);
        tail.count += static_cast<int>(k);
        b->set_count(tail.count, rs);
        records_ += static_cast<std::int64_t>(k);
        recs += k * rs;
        n -= k;
    }
    const std::uint8_t* last = recs - rs;
    if (last_key_.size() == static_cast<std::size_t>(key_bytes_)) {
        std::memcpy(last_key_.data(), last, key_bytes_);  // the common case: no reallocation
    } else {
        last_key_.assign(reinterpret_cast<const char*>(last), key_bytes_);
    }
    AssertLinks(static_cast<int>(chain_.size()) - 2, static_cast<int>(chain_.size()) - 1);
    return Status::Ok();
}

Status TableEditor::LinkAfter(std::uint16_t block, DataBlock* b, std::uint16_t n, DataBlock* nb) {
    nb->set_next(b->next());
    nb->set_prev(block);
    if (b->next()) {
        ASSIGN_OR_RETURN(DataBlock * a, Touch(b->next()));
        a->set_prev(n);
    }
    b->set_next(n);
    return Status::Ok();
}

Result<Bookmark> TableEditor::InsertKeyed(const std::uint8_t* rec) {
    const int c = CompareWithLast(rec);
    if (c > 0) return Append(rec);
    if (c == 0) return Status(Code::kDuplicateKey, "");
    const int rs = h_.record_size;
    const int bi = BlockFor(rec);
    const std::uint16_t block = chain_[bi].block;
    ASSIGN_OR_RETURN(DataBlock * b, Touch(block));
    int cnt = chain_[bi].count;
    int lo = 0, hi = cnt;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (std::memcmp(b->record(mid, rs), rec, key_bytes_) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    if (lo < cnt && std::memcmp(b->record(lo, rs), rec, key_bytes_) == 0) {
        return Status(Code::kDuplicateKey, "");
    }
    std::uint16_t target = block;
    int ti = bi;
    DataBlock* tb = b;
    if (cnt >= h_.RecordsPerBlock() && lo == cnt) {
        // After the last record of a full block: a block of its own follows it, so that rows
        // arriving in key order between two blocks fill whole blocks instead of halves.
        DataBlock* nb = nullptr;
        ASSIGN_OR_RETURN(std::uint16_t n, Allocate(&nb));
        RETURN_IF_ERROR(LinkAfter(block, b, n, nb));
        RoomForLink();
        chain_.insert(chain_.begin() + bi + 1, Link{n, 0});
        target = n;
        ti = bi + 1;
        tb = nb;
        lo = 0;
        cnt = 0;
    } else if (cnt >= h_.RecordsPerBlock()) {
        DataBlock* nb = nullptr;
        ASSIGN_OR_RETURN(std::uint16_t n, Allocate(&nb));
        // Split where the record goes: the records after it move to a new block and it ends
        // the old one, so that rows that keep arriving in key order fill whole blocks.
        const int half = lo;
        std::memcpy(nb->record(0, rs), b->record(half, rs),
                    static_cast<std::size_t>(cnt - half) * rs);
        std::memset(b->record(half, rs), 0, static_cast<std::size_t>(cnt - half) * rs);
        nb->set_count(cnt - half, rs);
        RETURN_IF_ERROR(LinkAfter(block, b, n, nb));
        b->set_count(half, rs);
        chain_[bi].count = half;
        RoomForLink();
        chain_.insert(chain_.begin() + bi + 1, Link{n, cnt - half});
        SetFirstKey(n, nb->record(0, rs));
        if (lo > half) {
            target = n;
            ti = bi + 1;
            tb = nb;
            lo -= half;
        }
        cnt = chain_[ti].count;
    }
    std::memmove(tb->record(lo + 1, rs), tb->record(lo, rs),
                 static_cast<std::size_t>(cnt - lo) * rs);
    std::memcpy(tb->record(lo, rs), rec, rs);
    ++chain_[ti].count;
    tb->set_count(chain_[ti].count, rs);
    if (lo == 0) SetFirstKey(chain_[ti].block, rec);
    ++records_;
    AssertLinks(bi, bi + 1);
    return MakeBookmark(target, lo);
}

std::optional<TableEditor::Place> TableEditor::PlaceOf(Bookmark bm) const {
    const std::optional<RowPlace> at = SplitBookmark(bm);
    if (!at) return std::nullopt;
    const int i = IndexOf(at->block);
    if (i < 0 || at->slot >= chain_[i].count) return std::nullopt;
    return Place{i, at->slot};
}

Result<bool> TableEditor::Read(Bookmark bm, std::vector<std::uint8_t>& rec) {
    const std::optional<Place> at = PlaceOf(bm);
    if (!at) return false;
    const int i = at->index;
    const int slot = at->slot;
    DataBlock b;
    RETURN_IF_ERROR(tx_.Read(chain_[i].block, b));
    rec.assign(b.record(slot, h_.record_size), b.record(slot, h_.record_size) + h_.record_size);
    return true;
}

Result<bool> TableEditor::Find(const std::uint8_t* key, Bookmark* bm) {
    if (records_ == 0) return false;
    const int rs = h_.record_size;
    const int bi = BlockFor(key);
    DataBlock b;
    RETURN_IF_ERROR(tx_.Read(chain_[bi].block, b));
    int lo = 0, hi = chain_[bi].count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = std::memcmp(b.record(mid, rs), key, key_bytes_);
        if (c == 0) {
            *bm = MakeBookmark(chain_[bi].block, mid);
            return true;
        }
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return false;
}

Status TableEditor::Each(const std::function<Result<bool>(Bookmark, const std::uint8_t*)>& f) {
    DataBlock b;
    for (const Link& l : chain_) {
        RETURN_IF_ERROR(tx_.Read(l.block, b));
        for (int s = 0; s < l.count; ++s) {
            ASSIGN_OR_RETURN(bool stop, f(MakeBookmark(l.block, s), b.record(s, h_.record_size)));
            if (stop) return Status::Ok();
        }
    }
    return Status::Ok();
}

Status TableEditor::Remove(Bookmark bm) {
    const int rs = h_.record_size;
    const std::optional<Place> at = PlaceOf(bm);
    if (!at) return errors::BadBookmark(path_);
    const int i = at->index;
    const int slot = at->slot;
    ASSIGN_OR_RETURN(DataBlock * b, Touch(chain_[i].block));
    const int cnt = chain_[i].count;
    std::memmove(b->record(slot, rs), b->record(slot + 1, rs),
                 static_cast<std::size_t>(cnt - slot - 1) * rs);
    std::memset(b->record(cnt - 1, rs), 0, rs);
    --chain_[i].count;
    --records_;
    b->set_count(chain_[i].count, rs);
    if (records_ == 0) {
        Clear();
        return Status::Ok();
    }
    if (chain_[i].count == 0) {
        RETURN_IF_ERROR(DropEmpty(i));
    } else if (slot == 0) {
        SetFirstKey(chain_[i].block, b->record(0, rs));
    }
    AssertLinks(i - 1, i);
    return RefreshLastKey();
}

Status TableEditor::Overwrite(Bookmark bm, const std::uint8_t* rec) {
    const int rs = h_.record_size;
    const std::optional<Place> at = PlaceOf(bm);
    if (!at) return errors::BadBookmark(path_);
    const int i = at->index;
    const int slot = at->slot;
    ASSIGN_OR_RETURN(DataBlock * b, Touch(chain_[i].block));
    std::memcpy(b->record(slot, rs), rec, rs);
    if (slot == 0) SetFirstKey(chain_[i].block, rec);
    return RefreshLastKey();
}

void TableEditor::AssertChain() const {
#ifndef NDEBUG
    std::vector<bool> in_chain(h_.file_blocks + 1u, false);
    std::int64_t total = 0;
    for (const Link& l : chain_) {
        assert(l.block >= 1 && l.block <= h_.file_blocks && !in_chain[l.block]);
        in_chain[l.block] = true;
        total += l.count;
    }
    assert(total == records_);
    if (!chain_.empty()) AssertLinks(0, static_cast<int>(chain_.size()) - 1);
#endif
}

void TableEditor::AssertLinks(int first, int last) const {
#ifndef NDEBUG
    const int per_block = h_.RecordsPerBlock();
    const int size = static_cast<int>(chain_.size());
    first = std::max(first, 0);
    last = std::min(last, size - 1);
    for (int i = first; i <= last; ++i) {
        const Link& l = chain_[static_cast<std::size_t>(i)];
        assert(l.block >= 1 && l.block <= h_.file_blocks);
        // Only a table's one block may be empty: an empty block inside the chain would end the
        // key search early.
        assert(l.count >= 0 && l.count <= per_block && (l.count > 0 || size == 1));
        assert(key_bytes_ == 0 || FirstKey(l) != nullptr);
        for (int j : {i - 1, i + 1}) {
            if (key_bytes_ == 0 || j < 0 || j >= size) continue;
            const Link& a = chain_[static_cast<std::size_t>(std::min(i, j))];
            const Link& b = chain_[static_cast<std::size_t>(std::max(i, j))];
            assert(std::memcmp(FirstKey(a), FirstKey(b), key_bytes_) < 0);
        }
    }
#else
    (void)first;
    (void)last;
#endif
}

void TableEditor::Clear() {
    chain_.clear();
    records_ = 0;
    last_key_.clear();
    h_.first_free = 0;
    h_.file_blocks = 0;
}

std::vector<std::uint8_t> TableEditor::PrimaryIndexFile() const {
    return BuildPrimaryIndex(h_, chain_.size(), [this](std::size_t i) {
        const Link& l = chain_[i];
        return LeafEntry{FirstKey(l), l.block, static_cast<std::uint16_t>(l.count)};
    });
}

void TableEditor::StoreCounters() {
    h_.num_records = static_cast<std::uint32_t>(records_);
    h_.first_block = chain_.empty() ? 0 : chain_.front().block;
    h_.last_block = chain_.empty() ? 0 : chain_.back().block;
    h_.blocks_in_use = static_cast<std::uint16_t>(chain_.size());
    h_.StoreCounters();
}

}  // namespace jet::paradox
