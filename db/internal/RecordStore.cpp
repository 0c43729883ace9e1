// Packing rows into arena chunks and unpacking them.
#include "db/internal/RecordStore.h"

#include <cassert>
#include <cstdlib>
#include <cstring>

#include "base/PackedValues.h"

namespace {

constexpr std::size_t kChunk = std::size_t{4} << 20;
static_assert(kChunk % kHugePageBytes == 0);

using base::Value;

}  // namespace

RecordStore::RecordStore(int columns, base::Env* env)
    : columns_(columns), env_(env ? env : base::Env::Default()) {}

RecordStore::Chunk RecordStore::NewChunk(std::size_t size) {
    return Chunk(static_cast<unsigned char*>(AllocateHugePages(size)));
}

RecordStore::Chunk RecordStore::TakeChunk(std::size_t size) {
    if (size != kChunk) return NewChunk(size);
    Chunk c;
    if (ahead_) {
        ahead_->touching.reset();  // waits for the helper
        c = std::move(ahead_->chunk);
        ahead_.reset();
    } else {
        c = NewChunk(size);
    }
    // Large: a second chunk is needed, or the table said it holds many rows.
    constexpr std::size_t kManyRows = 65536;
    if (!chunks_.empty() || rows_.capacity() >= kManyRows) {
        auto next = std::make_unique<Ahead>();
        next->chunk = NewChunk(kChunk);
        unsigned char* const p = next->chunk.get();
        // Without a thread the chunk's pages are touched as the rows land in it.
        next->touching = env_->StartThread([p] {
            for (std::size_t at = 0; at < kChunk; at += 4096) p[at] = 0;
        });
        ahead_ = std::move(next);
    }
    return c;
}

std::uint64_t RecordStore::Pack(const provider::Row& row) {
    const std::size_t columns = static_cast<std::size_t>(columns_);
    // A whole row goes straight into the last chunk, each value checked for room as it goes.
    if (row.size() >= columns && !chunks_.empty()) {
        unsigned char* const chunk = chunks_.back().get();
        if (unsigned char* end = base::PackValues(chunk + used_in_last_,
                                                  chunk + chunk_sizes_.back(), row.data(), columns))
            return Packed(end);
    }
    return PackMeasured(row);
}

std::uint64_t RecordStore::PackMeasured(const provider::Row& row) {
    static const Value kNull;
    const std::size_t columns = static_cast<std::size_t>(columns_);
    const std::size_t given = row.size() < columns ? row.size() : columns;
    std::size_t bound = (columns - given) * base::PackedBound(kNull);  // missing cells are NULL
    for (std::size_t c = 0; c < given; ++c) bound += base::PackedBound(row[c]);
    if (chunks_.empty() || chunk_sizes_.back() - used_in_last_ < bound) {
        const std::size_t size = bound > kChunk ? bound : kChunk;
        chunks_.push_back(TakeChunk(size));
        chunk_sizes_.push_back(size);
        used_in_last_ = 0;
    }
    unsigned char* p = chunks_.back().get() + used_in_last_;
    for (std::size_t c = 0; c < given; ++c) p = base::PackValue(p, row[c]);
    for (std::size_t c = given; c < columns; ++c) p = base::PackValue(p, kNull);
    return Packed(p);
}

std::uint64_t RecordStore::Packed(const unsigned char* end) {
    const std::uint64_t pos = (std::uint64_t{chunks_.size() - 1} << 32) | used_in_last_;
    used_in_last_ = static_cast<std::size_t>(end - chunks_.back().get());
    assert(used_in_last_ <= chunk_sizes_.back());
    return pos;
}

const unsigned char* RecordStore::RowBytes(int index) const {
    const std::uint64_t pos = rows_[static_cast<size_t>(index)].pos;
    return chunks_[pos >> 32].get() + (pos & 0xFFFFFFFFu);
}

void RecordStore::Append(const provider::Row& row, provider::Bookmark bookmark) {
    const std::uint64_t pos = Pack(row);
    rows_.push_back(Slot{pos, bookmark});
}

void RecordStore::Insert(int index, const provider::Row& row, provider::Bookmark bookmark) {
    const std::uint64_t pos = Pack(row);
    rows_.insert(rows_.begin() + index, Slot{pos, bookmark});
}

void RecordStore::Replace(int index, const provider::Row& row, provider::Bookmark bookmark) {
    rows_[static_cast<size_t>(index)] = Slot{Pack(row), bookmark};
}

void RecordStore::Remove(int index) { rows_.erase(rows_.begin() + index); }

void RecordStore::Read(int index, provider::Row& row) const {
    row.resize(static_cast<size_t>(columns_));
    const unsigned char* p = RowBytes(index);
    for (int c = 0; c < columns_; ++c) {
        row[static_cast<size_t>(c)] = Value();
        p = base::UnpackValue(p, &row[static_cast<size_t>(c)]);
    }
}

base::Value RecordStore::Cell(int index, int column) const {
    const unsigned char* p = RowBytes(index);
    for (int c = 0; c < column; ++c) p = base::UnpackValue(p, nullptr);
    Value v;
    base::UnpackValue(p, &v);
    return v;
}

std::size_t RecordStore::MemoryUsed() const {
    std::size_t n = rows_.capacity() * sizeof(Slot);
    for (std::size_t s : chunk_sizes_) n += s;
    if (ahead_) n += kChunk;
    return n;
}
