// TableHeader: the header of a .DB file (counters, field descriptors, names, code page) read from
// its bytes with every length checked, and written for a new table or after a change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "base/TextCodec.h"
#include "jet/paradox/ParadoxTable.h"

namespace jet::paradox {

constexpr std::uint8_t kFileKeyed = 0;
constexpr std::uint8_t kFileUnkeyed = 2;
constexpr std::uint8_t kVersionLevel5 = 0x0B;
constexpr std::uint8_t kVersionLevel7 = 0x0C;
constexpr int kBlockHeaderSize = 6;
constexpr int kMaxBlocks = 65535;

// Bytes one field takes in a record (BCD fields always take 17).
inline int FieldBytes(const FieldDef& f) { return f.type == FieldType::kBcd ? 17 : f.size; }

// Memo, formatted memo, BLOb, OLE and graphic fields: their values may live in the .MB.
inline bool IsBlobType(FieldType t) {
    return t == FieldType::kMemo || t == FieldType::kBlob || t == FieldType::kFormattedMemo ||
           t == FieldType::kOle || t == FieldType::kGraphic;
}
inline bool HasBlobs(const TableSchema& s) {
    for (const FieldDef& f : s.fields) {
        if (IsBlobType(f.type)) return true;
    }
    return false;
}

struct TableHeader {
    std::uint16_t record_size = 0;
    std::uint16_t header_size = 0;
    std::uint8_t file_type = kFileUnkeyed;
    int block_size = 0;
    std::uint32_t num_records = 0;
    std::uint16_t blocks_in_use = 0;  // 0x0A
    std::uint16_t file_blocks = 0;    // 0x0C: blocks present in the file (chain and free list)
    std::uint16_t first_block = 0;    // 0x0E: 0 when the table has no block
    std::uint16_t last_block = 0;     // 0x10
    std::uint16_t first_free = 0;     // 0x4D: head of the free-block list
    std::uint32_t auto_inc = 0;       // 0x49: next autoincrement value
    std::uint8_t version = kVersionLevel5;
    bool write_protected = false;  // 0x38: set by the table's owner; every write is refused
    TableSchema schema;
    std::vector<int> offsets;       // byte offset of each field in a record
    std::vector<std::uint8_t> raw;  // the header_size bytes as they are (or will be) on disk

    // Offset of data block n (1-based) in the file.
    std::uint64_t BlockOffset(std::uint32_t n) const {
        return header_size + static_cast<std::uint64_t>(n - 1) * block_size;
    }
    int RecordsPerBlock() const { return (block_size - kBlockHeaderSize) / record_size; }
    // Copies the counters above into raw.
    void StoreCounters();
};

// Parses and checks a header. `bytes` holds at least the first min(file size, 64 KiB) bytes of
// the file; errors are kCorrupt (or kUnsupported for encryption) naming `path`.
base::Result<TableHeader> ParseTableHeader(const std::vector<std::uint8_t>& bytes,
                                           std::uint64_t file_size, const std::string& path);

// Reads the header of the open .DB `f` (its first min(size, 64 KiB) bytes) and parses it.
base::Result<TableHeader> ReadTableHeader(base::File& f);

// A new level-5 header for `schema` (block size 1, 2, 3 or 4 KiB; 4 KiB when 0). Field and
// table names are written in the schema's code page; kInvalidArgument for a bad schema.
base::Result<TableHeader> BuildTableHeader(const TableSchema& schema,
                                           const std::u16string& table_name,
                                           const base::TextCodec& codec);

}  // namespace jet::paradox
