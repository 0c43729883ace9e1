// Packing rows into arena chunks and unpacking them.
#include "db/RecordStore.h"

#include <cstring>

namespace {

constexpr std::size_t kChunk = std::size_t{4} << 20;

using jet::Value;
using jet::ValueType;

void PutVarint(std::vector<unsigned char>& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<unsigned char>(v));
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

void PutCell(std::vector<unsigned char>& out, const Value& v) {
    out.push_back(static_cast<unsigned char>(v.type));
    switch (v.type) {
        case ValueType::kNull:
            break;
        case ValueType::kBool:
            out.push_back(v.i ? 1 : 0);
            break;
        case ValueType::kInt:
        case ValueType::kCurrency:
        case ValueType::kDate:
        case ValueType::kTime:
        case ValueType::kTimestamp:
            PutVarint(out, ZigZag(v.i));
            break;
        case ValueType::kDouble: {
            unsigned char b[8];
            std::memcpy(b, &v.d, 8);
            out.insert(out.end(), b, b + 8);
            break;
        }
        case ValueType::kDecimal: {
            unsigned char b[16];
            std::memcpy(b, &v.dec.mantissa, 16);
            out.insert(out.end(), b, b + 16);
            out.push_back(v.dec.scale);
            out.push_back(v.dec.negative ? 1 : 0);
            break;
        }
        case ValueType::kText: {
            PutVarint(out, v.text.size());
            const auto* b = reinterpret_cast<const unsigned char*>(v.text.data());
            out.insert(out.end(), b, b + v.text.size() * 2);
            break;
        }
        case ValueType::kBytes:
        case ValueType::kGuid: {
            PutVarint(out, v.bytes.size());
            const auto* b = reinterpret_cast<const unsigned char*>(v.bytes.data());
            out.insert(out.end(), b, b + v.bytes.size());
            break;
        }
    }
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

std::uint64_t RecordStore::Pack(const provider::Row& row) {
    scratch_.clear();
    for (int c = 0; c < columns_; ++c) {
        static const Value kNull;
        PutCell(scratch_,
                static_cast<size_t>(c) < row.size() ? row[static_cast<size_t>(c)] : kNull);
    }
    const std::size_t need = scratch_.size();
    if (chunks_.empty() || used_in_last_ + need > chunk_sizes_.back()) {
        const std::size_t size = need > kChunk ? need : kChunk;
        chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
        chunk_sizes_.push_back(size);
        used_in_last_ = 0;
    }
    const std::uint64_t pos = (std::uint64_t{chunks_.size() - 1} << 32) | used_in_last_;
    if (need) std::memcpy(chunks_.back().get() + used_in_last_, scratch_.data(), need);
    used_in_last_ += need;
    return pos;
}

const unsigned char* RecordStore::RowBytes(int index) const {
    const std::uint64_t pos = rows_[static_cast<size_t>(index)];
    return chunks_[pos >> 32].get() + (pos & 0xFFFFFFFFu);
}

void RecordStore::Append(const provider::Row& row, provider::Bookmark bookmark) {
    rows_.push_back(Pack(row));
    bookmarks_.push_back(bookmark);
}

void RecordStore::Insert(int index, const provider::Row& row, provider::Bookmark bookmark) {
    const std::uint64_t pos = Pack(row);
    rows_.insert(rows_.begin() + index, pos);
    bookmarks_.insert(bookmarks_.begin() + index, bookmark);
}

void RecordStore::Replace(int index, const provider::Row& row, provider::Bookmark bookmark) {
    rows_[static_cast<size_t>(index)] = Pack(row);
    bookmarks_[static_cast<size_t>(index)] = bookmark;
}

void RecordStore::Remove(int index) {
    rows_.erase(rows_.begin() + index);
    bookmarks_.erase(bookmarks_.begin() + index);
}

void RecordStore::Read(int index, provider::Row& row) const {
    row.resize(static_cast<size_t>(columns_));
    const unsigned char* p = RowBytes(index);
    for (int c = 0; c < columns_; ++c) {
        row[static_cast<size_t>(c)] = Value();
        GetCell(p, &row[static_cast<size_t>(c)]);
    }
}

jet::Value RecordStore::Cell(int index, int column) const {
    const unsigned char* p = RowBytes(index);
    for (int c = 0; c < column; ++c) GetCell(p, nullptr);
    Value v;
    GetCell(p, &v);
    return v;
}

std::size_t RecordStore::MemoryUsed() const {
    std::size_t n = rows_.capacity() * sizeof(std::uint64_t) +
                    bookmarks_.capacity() * sizeof(provider::Bookmark);
    for (std::size_t s : chunk_sizes_) n += s;
    return n;
}
