// Packing rows into arena chunks and unpacking them.
#include "db/RecordStore.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

namespace {

constexpr std::size_t kChunk = std::size_t{4} << 20;
// Chunks are aligned to, and sized in, the 2 MiB of a huge page, and offered to the kernel for
// huge pages: filling a million rows then takes a few dozen page faults instead of many
// thousands.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

using base::Value;
using base::ValueType;

unsigned char* PutVarint(unsigned char* out, std::uint64_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<unsigned char>(v);
    return out;
}

std::uint64_t GetVarint(const unsigned char*& p) {
    std::uint64_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= std::uint64_t{*p++ & 0x7Fu} << shift;
        shift += 7;
    }
    v |= std::uint64_t{*p++} << shift;
    return v;
}

std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

constexpr std::size_t kMaxVarint = 10;

// The most bytes PutCell can write for `v`.
std::size_t CellBound(const Value& v) {
    switch (v.type) {
        case ValueType::kText:
            return 1 + kMaxVarint + v.text.size() * 2;
        case ValueType::kBytes:
        case ValueType::kGuid:
            return 1 + kMaxVarint + v.bytes.size();
        default:
            return 1 + 18;  // a tag and at most a decimal's 18 bytes
    }
}

// Writes one cell at `out` (which has room for CellBound(v) bytes); returns the end.
unsigned char* PutCell(unsigned char* out, const Value& v) {
    *out++ = static_cast<unsigned char>(v.type);
    switch (v.type) {
        case ValueType::kNull:
            break;
        case ValueType::kBool:
            *out++ = v.i ? 1 : 0;
            break;
        case ValueType::kInt:
        case ValueType::kCurrency:
        case ValueType::kDate:
        case ValueType::kTime:
        case ValueType::kTimestamp:
            out = PutVarint(out, ZigZag(v.i));
            break;
        case ValueType::kDouble:
            std::memcpy(out, &v.d, 8);
            out += 8;
            break;
        case ValueType::kDecimal:
            std::memcpy(out, &v.dec.mantissa, 16);
            out[16] = v.dec.scale;
            out[17] = v.dec.negative ? 1 : 0;
            out += 18;
            break;
        case ValueType::kText: {
            out = PutVarint(out, v.text.size());
            const std::size_t n = v.text.size() * 2;
            if (n) std::memcpy(out, v.text.data(), n);
            out += n;
            break;
        }
        case ValueType::kBytes:
        case ValueType::kGuid: {
            out = PutVarint(out, v.bytes.size());
            const std::size_t n = v.bytes.size();
            if (n) std::memcpy(out, v.bytes.data(), n);
            out += n;
            break;
        }
    }
    return out;
}

// Reads one cell into `v` (when given) and advances p past it.
void GetCell(const unsigned char*& p, Value* v) {
    const auto type = static_cast<ValueType>(*p++);
    Value dummy;
    Value& out = v ? *v : dummy;
    out.type = type;
    switch (type) {
        case ValueType::kNull:
            break;
        case ValueType::kBool:
            out.i = *p++;
            break;
        case ValueType::kInt:
        case ValueType::kCurrency:
        case ValueType::kDate:
        case ValueType::kTime:
        case ValueType::kTimestamp:
            out.i = UnZigZag(GetVarint(p));
            break;
        case ValueType::kDouble:
            if (v) std::memcpy(&out.d, p, 8);
            p += 8;
            break;
        case ValueType::kDecimal:
            if (v) {
                std::memcpy(&out.dec.mantissa, p, 16);
                out.dec.scale = p[16];
                out.dec.negative = p[17] != 0;
            }
            p += 18;
            break;
        case ValueType::kText: {
            const std::size_t n = GetVarint(p);
            if (v) {
                out.text.resize(n);
                std::memcpy(out.text.data(), p, n * 2);
            }
            p += n * 2;
            break;
        }
        case ValueType::kBytes:
        case ValueType::kGuid: {
            const std::size_t n = GetVarint(p);
            if (v) out.bytes.assign(reinterpret_cast<const char*>(p), n);
            p += n;
            break;
        }
    }
}

}  // namespace

RecordStore::RecordStore(int columns) : columns_(columns) {}

void RecordStore::FreeChunk::operator()(unsigned char* p) const { std::free(p); }

RecordStore::Chunk RecordStore::NewChunk(std::size_t size) {
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p) throw std::bad_alloc();
    (void)madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without huge pages it works alike
    return Chunk(static_cast<unsigned char*>(p));
}

RecordStore::Chunk RecordStore::TakeChunk(std::size_t size) {
    if (size != kChunk) return NewChunk(size);
    Chunk c = next_.valid() ? next_.get() : NewChunk(size);
    // Large: a second chunk is needed, or the table said it holds many rows.
    constexpr std::size_t kManyRows = 65536;
    if (!chunks_.empty() || rows_.capacity() >= kManyRows) {
        try {
            next_ = std::async(std::launch::async, [] {
                Chunk n = NewChunk(kChunk);
                for (std::size_t at = 0; at < kChunk; at += 4096) n[at] = 0;
                return n;
            });
        } catch (const std::system_error&) {
            // No thread to be had: the next chunk is made when it is needed.
        }
    }
    return c;
}

std::uint64_t RecordStore::Pack(const provider::Row& row) {
    static const Value kNull;
    const std::size_t given =
        row.size() < static_cast<size_t>(columns_) ? row.size() : static_cast<size_t>(columns_);
    std::size_t bound = static_cast<size_t>(columns_) - given;  // missing cells: one tag each
    for (std::size_t c = 0; c < given; ++c) bound += CellBound(row[c]);
    if (chunks_.empty() || used_in_last_ + bound > chunk_sizes_.back()) {
        const std::size_t size = bound > kChunk ? bound : kChunk;
        chunks_.push_back(TakeChunk(size));
        chunk_sizes_.push_back(size);
        used_in_last_ = 0;
    }
    const std::uint64_t pos = (std::uint64_t{chunks_.size() - 1} << 32) | used_in_last_;
    unsigned char* const start = chunks_.back().get() + used_in_last_;
    unsigned char* p = start;
    for (std::size_t c = 0; c < given; ++c) p = PutCell(p, row[c]);
    for (std::size_t c = given; c < static_cast<size_t>(columns_); ++c) p = PutCell(p, kNull);
    used_in_last_ += static_cast<std::size_t>(p - start);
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
    // Packing comes first, so if no memory is left for a chunk, the slot table is still unchanged.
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
        GetCell(p, &row[static_cast<size_t>(c)]);
    }
}

base::Value RecordStore::Cell(int index, int column) const {
    const unsigned char* p = RowBytes(index);
    for (int c = 0; c < column; ++c) GetCell(p, nullptr);
    Value v;
    GetCell(p, &v);
    return v;
}

std::size_t RecordStore::MemoryUsed() const {
    std::size_t n = rows_.capacity() * sizeof(Slot);
    for (std::size_t s : chunk_sizes_) n += s;
    if (next_.valid()) n += kChunk;
    return n;
}
