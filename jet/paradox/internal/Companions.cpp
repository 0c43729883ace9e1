// The checks a write makes of a table's .PX and .MB before it changes anything.
#include "jet/paradox/internal/Companions.h"

#include <algorithm>
#include <vector>

#include "base/Coding.h"
#include "jet/paradox/internal/BlobFile.h"
#include "jet/paradox/internal/DataBlock.h"
#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::File;
using base::FileType;
using base::LoadLe16;
using base::LoadLe32;
using base::OpenMode;
using base::Result;
using base::Status;

namespace {

constexpr std::size_t kIndexHeaderBytes = 0x58;
constexpr std::size_t kReadRunBytes = std::size_t{1} << 20;

// The file must be there and be a regular file; returns its size.
Result<std::uint64_t> PresentSize(Env* env, const TableFiles& files, const std::string& name) {
    auto info = env->Stat(files.Path(name));
    if (!info.ok() && info.status().code() == Code::kNotFound) {
        return MissingCompanion(files, name);
    }
    if (!info.ok()) return info.status();
    if (info->type != FileType::kRegular) return NotARegularFile(files.Path(name), info->type);
    return info->size;
}

int KeyBytes(const TableHeader& h) {
    int n = 0;
    for (int i = 0; i < h.schema.key_fields; ++i) n += FieldBytes(h.schema.fields[i]);
    return n;
}

Status CheckIndexFile(Env* env, const TableFiles& files, const TableHeader& h) {
    ASSIGN_OR_RETURN(std::uint64_t size, PresentSize(env, files, files.px));
    const std::string path = files.Path(files.px);
    if (size < kIndexHeaderBytes) return errors::CorruptIndex(path, errors::IndexHeaderCut());
    ASSIGN_OR_RETURN(auto f, env->Open(path, OpenMode::kRead));
    std::uint8_t head[kIndexHeaderBytes];
    RETURN_IF_ERROR(f->ReadExact(0, head, sizeof head));
    const std::uint64_t header_size = LoadLe16(head + 2);
    const std::uint64_t block_size = head[5] * std::uint64_t{1024};
    if (head[4] != 1 || header_size < kIndexHeaderBytes || block_size == 0) {
        return errors::CorruptIndex(path, errors::NotAnIndexHeader());
    }
    if (LoadLe16(head) != KeyBytes(h) + 6) {
        return errors::CorruptIndex(path, errors::IndexKeyMismatch());
    }
    const std::uint64_t needed = header_size + LoadLe16(head + 0x0C) * block_size;
    if (size < needed) {
        return errors::CorruptIndex(path, errors::IndexShorterThanHeader(needed, size));
    }
    return Status::Ok();
}

// The bytes of the .MB from its start that a memo or binary field points at: for a value in a
// block of its own, up to the value's last byte; for one in a shared block, up to its slot.
std::uint64_t ValueEnd(const std::uint8_t* field, int size) {
    const std::uint32_t pointer = LoadLe32(field + size - 10);
    const std::uint32_t length = LoadLe32(field + size - 6);
    if (pointer == 0 || length == 0) return 0;
    const std::uint64_t block = pointer & ~std::uint32_t{0xFF};
    const std::uint32_t index = pointer & 0xFF;
    if (index == 0xFF) return block + kBlobValueStart + length;
    return block + kSharedSlotsStart + 5 * (std::min<std::uint32_t>(index, 63) + 1);
}

// How far into the .MB the records of the block chain point. Reads the data blocks in file
// order, a run at a time, and follows the chain afterwards; a broken chain ends the walk
// quietly (the write reports it when it loads the chain).
Result<std::uint64_t> MemoExtent(File& db, const TableHeader& h) {
    std::vector<int> fields;
    for (std::size_t i = 0; i < h.schema.fields.size(); ++i) {
        if (IsBlobType(h.schema.fields[i].type)) fields.push_back(static_cast<int>(i));
    }
    struct Block {
        std::uint16_t next = 0;
        std::uint64_t end = 0;
    };
    std::vector<Block> blocks(h.file_blocks + 1u);
    const std::size_t bs = h.block_size;
    const std::uint32_t per_run =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, kReadRunBytes / bs));
    std::vector<std::uint8_t> run;
    for (std::uint32_t first = 1; first <= h.file_blocks; first += per_run) {
        const std::uint32_t n = std::min<std::uint32_t>(per_run, h.file_blocks - first + 1);
        run.resize(n * bs);
        RETURN_IF_ERROR(db.ReadExact(h.BlockOffset(first), run.data(), run.size()));
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint8_t* b = run.data() + k * bs;
            Block& out = blocks[first + k];
            out.next = LoadLe16(b);
            const int count = DataBlock::CountOf(b, h.record_size, static_cast<int>(bs));
            for (int slot = 0; slot < count; ++slot) {
                const std::uint8_t* rec = b + kBlockHeaderSize + slot * h.record_size;
                for (int i : fields) {
                    const int size = FieldBytes(h.schema.fields[i]);
                    out.end = std::max(out.end, ValueEnd(rec + h.offsets[i], size));
                }
            }
        }
    }
    std::uint64_t end = 0;
    std::vector<bool> seen(blocks.size(), false);
    for (std::uint32_t n = h.first_block; n != 0 && n < blocks.size() && !seen[n];
         n = blocks[n].next) {
        seen[n] = true;
        end = std::max(end, blocks[n].end);
    }
    return end;
}

Status CheckMemoFile(Env* env, const TableFiles& files, const TableHeader& h) {
    ASSIGN_OR_RETURN(std::uint64_t size, PresentSize(env, files, files.mb));
    ASSIGN_OR_RETURN(auto db, env->Open(files.Path(files.db), OpenMode::kRead));
    ASSIGN_OR_RETURN(std::uint64_t needed, MemoExtent(*db, h));
    if (size < needed) {
        return errors::CorruptMemo(files.Path(files.mb),
                                   errors::IndexShorterThanRecord(needed, size));
    }
    return Status::Ok();
}

}  // namespace

Status MissingCompanion(const TableFiles& files, const std::string& name) {
    return name == files.px ? errors::IndexFileMissing(files.label, files.Path(name))
                            : errors::MemoFileMissing(files.label, files.Path(name));
}

Status CheckCompanions(Env* env, const TableFiles& files, const TableHeader& header) {
    RETURN_IF_ERROR(files.CheckSingleNames(env));
    if (header.schema.key_fields > 0) RETURN_IF_ERROR(CheckIndexFile(env, files, header));
    if (HasBlobs(header.schema)) RETURN_IF_ERROR(CheckMemoFile(env, files, header));
    return Status::Ok();
}

}  // namespace jet::paradox
