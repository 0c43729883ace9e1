// Reading and writing the .DB header. The layout is described in FORMAT.md beside this file.
#include "jet/paradox/internal/TableHeader.h"

#include <algorithm>

#include "base/Coding.h"
#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::LoadLe16;
using base::LoadLe32;
using base::Result;
using base::Status;
using base::StoreLe16;
using base::StoreLe32;
using base::TextCodec;

namespace {

Status Corrupt(const std::string& path, const std::string& what) {
    return errors::CorruptTable(path, what);
}

bool KnownType(std::uint8_t t) {
    switch (static_cast<FieldType>(t)) {
        case FieldType::kAlpha:
        case FieldType::kDate:
        case FieldType::kShort:
        case FieldType::kLong:
        case FieldType::kCurrency:
        case FieldType::kNumber:
        case FieldType::kLogical:
        case FieldType::kMemo:
        case FieldType::kBlob:
        case FieldType::kFormattedMemo:
        case FieldType::kOle:
        case FieldType::kGraphic:
        case FieldType::kTime:
        case FieldType::kTimestamp:
        case FieldType::kAutoIncrement:
        case FieldType::kBcd:
        case FieldType::kBytes:
            return true;
    }
    return false;
}

// The size byte a descriptor must (or may) hold for a type; false when it is not allowed.
bool SizeAllowed(FieldType t, int size) {
    switch (t) {
        case FieldType::kAlpha:
        case FieldType::kBytes:
            return size >= 1 && size <= 255;
        case FieldType::kDate:
        case FieldType::kLong:
        case FieldType::kTime:
        case FieldType::kAutoIncrement:
            return size == 4;
        case FieldType::kShort:
            return size == 2;
        case FieldType::kCurrency:
        case FieldType::kNumber:
        case FieldType::kTimestamp:
            return size == 8;
        case FieldType::kLogical:
            return size == 1;
        case FieldType::kMemo:
        case FieldType::kFormattedMemo:
            return size >= 11 && size <= 250;
        case FieldType::kBlob:
        case FieldType::kOle:
        case FieldType::kGraphic:
            return size >= 10 && size <= 250;
        case FieldType::kBcd:
            return size >= 0 && size <= 32;
    }
    return false;
}

int DescriptorStart(std::uint8_t version) { return version >= 5 ? 0x78 : 0x58; }
int TableNameBytes(std::uint8_t version) { return version >= kVersionLevel7 ? 261 : 79; }

}  // namespace

void TableHeader::StoreCounters() {
    std::uint8_t* p = raw.data();
    StoreLe32(p + 0x06, num_records);
    StoreLe16(p + 0x0A, blocks_in_use);
    StoreLe16(p + 0x0C, file_blocks);
    StoreLe16(p + 0x0E, first_block);
    StoreLe16(p + 0x10, last_block);
    StoreLe16(p + 0x3A, file_blocks);
    StoreLe32(p + 0x49, auto_inc);
    StoreLe16(p + 0x4D, first_free);
}

Result<TableHeader> ParseTableHeader(const std::vector<std::uint8_t>& bytes,
                                     std::uint64_t file_size, const std::string& path) {
    if (bytes.size() < 0x58) return Corrupt(path, errors::HeaderTooShort());
    const std::uint8_t* p = bytes.data();
    TableHeader h;
    h.record_size = LoadLe16(p);
    h.header_size = LoadLe16(p + 2);
    h.file_type = p[4];
    const int block_code = p[5];
    h.num_records = LoadLe32(p + 6);
    h.blocks_in_use = LoadLe16(p + 0x0A);
    h.file_blocks = LoadLe16(p + 0x0C);
    h.first_block = LoadLe16(p + 0x0E);
    h.last_block = LoadLe16(p + 0x10);
    const int num_fields = static_cast<std::int16_t>(LoadLe16(p + 0x21));
    const int key_fields = static_cast<std::int16_t>(LoadLe16(p + 0x23));
    h.version = p[0x39];
    // 0 off, 1 on; any other value is taken as on, so that no write goes past a flag this
    // engine does not understand.
    h.write_protected = p[0x38] != 0;
    h.auto_inc = LoadLe32(p + 0x49);
    h.first_free = LoadLe16(p + 0x4D);

    if (h.file_type != kFileKeyed && h.file_type != kFileUnkeyed) {
        return Corrupt(path, errors::NotATableFile());
    }
    if (h.version < 3 || h.version > kVersionLevel7)
        return Corrupt(path, errors::UnknownFileVersion());
    // 1 to 4 KiB up to level 5; later levels (and other writers) also use 8, 16 and 32 KiB.
    if (!(block_code >= 1 && block_code <= 4) && block_code != 8 && block_code != 16 &&
        block_code != 32) {
        return Corrupt(path, errors::BlockSizeInvalid());
    }
    h.block_size = block_code * 1024;
    // From version 4.0 on the fixed part runs to 0x78 (encryption at 0x5C, code page at 0x6A):
    // a header shorter than its version needs is refused before any of it is read.
    if (h.header_size < DescriptorStart(h.version) || h.header_size > bytes.size() ||
        h.header_size > file_size) {
        return Corrupt(path, errors::HeaderLengthInvalid());
    }
    if (num_fields < 1 || num_fields > 255) return Corrupt(path, errors::FieldCountInvalid());
    if (key_fields < 0 || key_fields > num_fields)
        return Corrupt(path, errors::KeyFieldCountInvalid());
    if (h.file_type == kFileKeyed && key_fields == 0)
        return Corrupt(path, errors::IndexedWithoutKey());
    const std::uint32_t encryption = h.version >= 5 ? LoadLe32(p + 0x5C) : LoadLe32(p + 0x25);
    if (encryption != 0) {
        return errors::Encrypted(path);
    }
    h.schema.code_page = h.version >= 5 ? LoadLe16(p + 0x6A) : 0;
    if (h.schema.code_page == 0) h.schema.code_page = 932;  // 3.x headers name no code page
    h.schema.key_fields = key_fields;
    h.schema.file_version = h.version;
    h.schema.block_size = h.block_size;

    const std::size_t limit = h.header_size;
    std::size_t pos = DescriptorStart(h.version);
    if (pos + 2 * num_fields > limit) return Corrupt(path, errors::DescriptorsPastHeader());
    int record = 0;
    for (int i = 0; i < num_fields; ++i) {
        const std::uint8_t t = p[pos + 2 * i];
        const int size = p[pos + 2 * i + 1];
        if (!KnownType(t)) return Corrupt(path, errors::UnknownFieldType(t));
        FieldDef f;
        f.type = static_cast<FieldType>(t);
        f.size = static_cast<std::uint16_t>(size);
        if (!SizeAllowed(f.type, size)) {
            return Corrupt(path, errors::FieldLengthInvalid(i + 1));
        }
        h.offsets.push_back(record);
        record += FieldBytes(f);
        h.schema.fields.push_back(std::move(f));
    }
    if (record != h.record_size) return Corrupt(path, errors::RecordSizeNotSum());
    if (h.record_size > h.block_size - kBlockHeaderSize)
        return Corrupt(path, errors::RecordSizeInvalid());
    pos += 2 * num_fields + 4 + 4 * num_fields + TableNameBytes(h.version);

    auto codec = TextCodec::ForCodePage(h.schema.code_page);
    if (!codec.ok()) return codec.status();
    for (int i = 0; i < num_fields; ++i) {
        std::size_t end = pos;
        while (end < limit && p[end] != 0) ++end;
        if (end >= limit) return Corrupt(path, errors::NamesPastHeader());
        std::u16string name;
        if (!(*codec)
                 ->Decode(std::string_view(reinterpret_cast<const char*>(p + pos), end - pos), name)
                 .ok() ||
            name.empty()) {
            return Corrupt(path, errors::FieldNameInvalid(i + 1));
        }
        h.schema.fields[i].name = std::move(name);
        pos = end + 1;
    }
    if (h.first_block > h.file_blocks || h.last_block > h.file_blocks ||
        h.first_free > h.file_blocks) {
        return Corrupt(path, errors::BlockNumberPastCount());
    }
    if (h.header_size + static_cast<std::uint64_t>(h.file_blocks) * h.block_size > file_size) {
        return Corrupt(path, errors::FileShorterThanBlocks());
    }
    if (h.num_records > 0 && h.first_block == 0) {
        return Corrupt(path, errors::RecordsNotBlocks());
    }
    h.raw.assign(bytes.begin(), bytes.begin() + h.header_size);
    return h;
}

Result<TableHeader> ReadTableHeader(base::File& f) {
    constexpr std::size_t kReadLimit = 0x10000;
    std::uint64_t size = 0;
    RETURN_IF_ERROR(f.Size(&size));
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(size, kReadLimit));
    RETURN_IF_ERROR(f.ReadExact(0, bytes.data(), bytes.size()));
    return ParseTableHeader(bytes, size, f.path());
}

Result<TableHeader> BuildTableHeader(const TableSchema& schema, const std::u16string& table_name,
                                     const TextCodec& codec) {
    const int n = static_cast<int>(schema.fields.size());
    if (n < 1 || n > 255) return errors::BadFieldCount();
    if (schema.key_fields < 0 || schema.key_fields > n) {
        return errors::BadKeyFieldCount();
    }
    const int block_size = schema.block_size == 0 ? 4096 : schema.block_size;
    if (block_size % 1024 != 0 || block_size < 1024 || block_size > 4096) {
        return errors::BadBlockSize();
    }
    TableHeader h;
    h.version = kVersionLevel5;
    h.block_size = block_size;
    h.file_type = schema.key_fields > 0 ? kFileKeyed : kFileUnkeyed;
    h.schema = schema;
    h.schema.file_version = kVersionLevel5;
    h.schema.block_size = block_size;
    int record = 0;
    std::string names;
    for (int i = 0; i < n; ++i) {
        const FieldDef& f = schema.fields[i];
        if (!SizeAllowed(f.type, f.size) || !KnownType(static_cast<std::uint8_t>(f.type))) {
            return errors::BadFieldType(f.name);
        }
        std::string enc;
        if (f.name.empty() || !codec.Encode(f.name, enc).ok() || enc.size() > 25 ||
            enc.find('\0') != std::string::npos) {
            return errors::BadFieldName(f.name);
        }
        for (int j = 0; j < i; ++j) {
            if (schema.fields[j].name == f.name) {
                return errors::FieldTwice(f.name);
            }
        }
        names += enc;
        names.push_back('\0');
        h.offsets.push_back(record);
        record += FieldBytes(f);
    }
    if (record > block_size - kBlockHeaderSize) {
        return errors::RecordTooLarge(table_name, record, block_size,
                                      block_size - kBlockHeaderSize);
    }
    h.record_size = static_cast<std::uint16_t>(record);
    std::string tname;
    if (!codec.Encode(table_name, tname).ok()) tname.clear();
    tname = tname.substr(0, 78);

    const int desc = 0x78;
    const int name_area = desc + 2 * n + 4 + 4 * n + 79;
    const int numbers = name_area + static_cast<int>(names.size());
    const std::string sort_id = "ascii";
    const int real_size = numbers + 2 * n + static_cast<int>(sort_id.size()) + 1;
    h.header_size = static_cast<std::uint16_t>((real_size + 0x7FF) / 0x800 * 0x800);
    if (h.header_size > 0x7800) return errors::HeaderTooLarge();
    h.raw.assign(h.header_size, 0);
    std::uint8_t* p = h.raw.data();
    StoreLe16(p + 0x00, h.record_size);
    StoreLe16(p + 0x02, h.header_size);
    p[0x04] = h.file_type;
    p[0x05] = static_cast<std::uint8_t>(block_size / 1024);
    StoreLe16(p + 0x21, static_cast<std::uint16_t>(n));
    StoreLe16(p + 0x23, static_cast<std::uint16_t>(schema.key_fields));
    StoreLe32(p + 0x25, 0xFF00FF00u);
    p[0x29] = 0x00;  // sort order: ascii
    p[0x2D] = schema.key_fields > 0 ? 2 : 1;
    p[0x2E] = 1;
    p[0x39] = kVersionLevel5;
    p[0x3E] = 0x0F;
    p[0x3F] = 0x1F;
    StoreLe16(p + 0x51, static_cast<std::uint16_t>(real_size));
    p[0x56] = 0x20;
    StoreLe16(p + 0x58, 0x0100 | kVersionLevel5);
    StoreLe16(p + 0x5A, 0x0100 | kVersionLevel5);
    StoreLe16(p + 0x64, static_cast<std::uint16_t>(n + 1));
    StoreLe16(p + 0x66, static_cast<std::uint16_t>(numbers - 0x58));
    StoreLe16(p + 0x6A, static_cast<std::uint16_t>(schema.code_page));
    StoreLe16(p + 0x6E, static_cast<std::uint16_t>(real_size - 0x60 + 1));
    for (int i = 0; i < n; ++i) {
        p[desc + 2 * i] = static_cast<std::uint8_t>(schema.fields[i].type);
        p[desc + 2 * i + 1] = static_cast<std::uint8_t>(schema.fields[i].size);
    }
    std::copy(tname.begin(), tname.end(), p + desc + 2 * n + 4 + 4 * n);
    std::copy(names.begin(), names.end(), p + name_area);
    for (int i = 0; i < n; ++i) StoreLe16(p + numbers + 2 * i, static_cast<std::uint16_t>(i + 1));
    std::copy(sort_id.begin(), sort_id.end(), p + numbers + 2 * n);
    h.auto_inc = 1;
    h.StoreCounters();
    return h;
}

}  // namespace jet::paradox
