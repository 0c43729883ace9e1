// RecordStore: the rows of a client cursor, kept compactly. Each row is packed in the byte form
// of base/PackedValues (a tag per cell, variable-length integers, UTF-16 text) into large arena
// chunks, with one position and one bookmark per row beside it; a million short rows take a few
// tens of bytes each. Changing a row packs it anew (the old bytes are not reused).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/Env.h"
#include "db/internal/HugePages.h"
#include "provider/Provider.h"

class RecordStore {
  public:
    // `env` starts the helper thread of a large store (base::Env::Default() when null).
    explicit RecordStore(int columns = 0, base::Env* env = nullptr);
    RecordStore(RecordStore&&) noexcept = default;
    RecordStore& operator=(RecordStore&&) noexcept = default;

    int columns() const { return columns_; }
    int count() const { return static_cast<int>(rows_.size()); }

    // Makes room for `rows` rows in the row table, so that appending that many moves nothing.
    void Reserve(std::size_t rows) { rows_.reserve(rows); }

    void Append(const provider::Row& row, provider::Bookmark bookmark);
    void Insert(int index, const provider::Row& row, provider::Bookmark bookmark);
    void Replace(int index, const provider::Row& row, provider::Bookmark bookmark);
    void Remove(int index);

    // Unpacks a whole row into `row` (resized to the column count).
    void Read(int index, provider::Row& row) const;
    // Unpacks one cell.
    base::Value Cell(int index, int column) const;
    provider::Bookmark BookmarkAt(int index) const {
        return rows_[static_cast<size_t>(index)].bookmark;
    }

    // Bytes held (arena chunks and the per-row tables).
    std::size_t MemoryUsed() const;

  private:
    // Packs a row into the arena; returns its position.
    std::uint64_t Pack(const provider::Row& row);
    // The way for a row that may not fit the last chunk, or lacks cells: measured first.
    std::uint64_t PackMeasured(const provider::Row& row);
    // Takes the bytes up to `end` in the last chunk as the row just packed; returns its position.
    std::uint64_t Packed(const unsigned char* end);
    const unsigned char* RowBytes(int index) const;

    struct FreeChunk {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    using Chunk = std::unique_ptr<unsigned char[], FreeChunk>;
    static Chunk NewChunk(std::size_t size);
    Chunk TakeChunk(std::size_t size);

    // Once the store has grown large, the next chunk is allocated and its pages touched on a
    // helper thread while the current one fills, so that the kernel zeroes fresh memory beside
    // the fetch rather than in its way.
    struct Ahead {
        Chunk chunk;
        std::unique_ptr<base::Thread> touching;  // after the chunk: it ends before the chunk goes
    };

    int columns_;
    base::Env* env_;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> chunk_sizes_;
    std::size_t used_in_last_ = 0;
    std::unique_ptr<Ahead> ahead_;
    struct Slot {
        std::uint64_t pos;  // chunk index << 32 | offset in the chunk
        provider::Bookmark bookmark;
    };
    std::vector<Slot, HugePageAllocator<Slot>> rows_;
};
