// The .MB reader and writer. Block layouts are in FORMAT.md.
#include "jet/paradox/internal/BlobFile.h"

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

namespace {
constexpr std::uint8_t kHeaderBlock = 0;
constexpr std::uint8_t kSingleBlock = 2;
constexpr std::uint8_t kSubBlock = 3;
constexpr int kSubEntries = 64;
constexpr std::uint32_t kSubSlotsEnd = kSharedSlotsStart + 5 * kSubEntries;
constexpr std::uint32_t kSubData = 0x150;    // first data byte of a shared block
constexpr std::size_t kSharedLimit = 0x800;  // larger blobs get a block of their own
// A record points to a value by a 32-bit file offset whose low byte is the slot index, so the
// memo file ends short of 4 GiB.
constexpr std::uint64_t kMemoFileLimit = 0xFFFFFF00ull;
}  // namespace

std::vector<std::uint8_t> BlobFile::NewHeader() {
    std::vector<std::uint8_t> h(kBlobChunk, 0);
    h[0] = kHeaderBlock;
    StoreLe16(&h[1], 1);
    StoreLe16(&h[3], 1);
    StoreLe16(&h[0x0B], 0x1000);
    StoreLe16(&h[0x0D], 0x1000);
    h[0x10] = 0x10;
    StoreLe16(&h[0x11], 0x40);
    StoreLe16(&h[0x13], 0x0800);
    return h;
}

Status BlobFile::Corrupt(const std::string& what) {
    return errors::CorruptMemo(file_->path(), what);
}

std::unique_ptr<BlobFile> BlobFile::Absent(Status why) {
    auto b = std::make_unique<BlobFile>(nullptr);
    b->absent_ = std::move(why);
    return b;
}

Status BlobFile::CheckHeader() {
    if (!file_) return absent_;
    RETURN_IF_ERROR(file_->Size(&size_));
    size_known_ = true;
    std::uint8_t h[3];
    if (size_ < sizeof h) return Corrupt(errors::HeaderTooShort());
    RETURN_IF_ERROR(file_->ReadExact(0, h, sizeof h));
    if (h[0] != kHeaderBlock || LoadLe16(h + 1) == 0) return Corrupt(errors::HeaderInvalid());
    return Status::Ok();
}

Status BlobFile::Read(std::uint32_t pointer, std::uint32_t length, std::string& out) {
    ASSIGN_OR_RETURN(std::uint64_t at, Find(pointer, length));
    out.resize(length);
    return file_->ReadExact(at, out.data(), length);
}

Status BlobFile::Check(std::uint32_t pointer, std::uint32_t length) {
    return Find(pointer, length).status();
}

Result<std::uint64_t> BlobFile::Find(std::uint32_t pointer, std::uint32_t length) {
    if (!size_known_) RETURN_IF_ERROR(CheckHeader());
    const std::uint64_t block = pointer & ~std::uint32_t{0xFF};
    const std::uint32_t index = pointer & 0xFF;
    if (block < kBlobChunk || block % kBlobChunk != 0 || block >= size_) {
        return Corrupt(errors::ValueOutsideFile());
    }
    // Every read below stays inside the file as it is, whether its last block is whole or not.
    const std::uint64_t in_file = size_ - block;
    if (index == 0xFF) {
        std::uint8_t head[kBlobValueStart];
        if (in_file < sizeof head) return Corrupt(errors::ValueBlockCut());
        RETURN_IF_ERROR(file_->ReadExact(block, head, sizeof head));
        if (head[0] != kSingleBlock) return Corrupt(errors::ValueBlockTypeInvalid());
        const std::uint64_t chunks = LoadLe16(head + 1);
        const std::uint32_t stored = LoadLe32(head + 3);
        if (stored != length) return Corrupt(errors::ValueLengthMismatch());
        if (chunks == 0 || kBlobValueStart + std::uint64_t{length} > chunks * kBlobChunk) {
            return Corrupt(errors::ValueBlockLengthInvalid());
        }
        if (kBlobValueStart + std::uint64_t{length} > in_file) {
            return Corrupt(errors::ValueCut());
        }
        return block + kBlobValueStart;
    }
    if (index >= kSubEntries) return Corrupt(errors::ValueNumberInvalid());
    std::uint8_t head[kSubSlotsEnd];
    const std::uint32_t slot_end = kSharedSlotsStart + 5 * (index + 1);
    if (in_file < slot_end) return Corrupt(errors::ValueBlockCut());
    RETURN_IF_ERROR(file_->ReadExact(block, head, slot_end));
    if (head[0] != kSubBlock) return Corrupt(errors::ValueBlockTypeInvalid());
    const std::uint8_t* e = head + kSharedSlotsStart + 5 * index;
    const std::uint32_t start = e[0] * 16u;
    const std::uint32_t chunks = e[1];
    const std::uint32_t last = e[4];
    if (start == 0 || chunks == 0 || last == 0 || last > 16) return Corrupt(errors::ValueDeleted());
    const std::uint32_t stored = (chunks - 1) * 16 + last;
    if (stored != length) return Corrupt(errors::ValueLengthMismatch());
    if (start < kSubSlotsEnd || start + stored > kBlobChunk)
        return Corrupt(errors::ValuePlaceInvalid());
    if (start + stored > in_file) return Corrupt(errors::ValueCut());
    return block + start;
}

Result<std::uint32_t> BlobFile::Append(std::string_view data) {
    if (!file_) return absent_;
    if (!size_known_) {
        RETURN_IF_ERROR(file_->Size(&size_));
        size_known_ = true;
    }
    if (data.size() <= kSharedLimit) return AppendShared(data);
    return AppendSingle(data);
}

Result<std::uint32_t> BlobFile::AppendShared(std::string_view data) {
    const std::uint32_t chunks = static_cast<std::uint32_t>((data.size() + 15) / 16);
    if (shared_.empty() || shared_next_entry_ < 0 || shared_free_ + chunks * 16 > kBlobChunk) {
        shared_at_ = (size_ + kBlobChunk - 1) / kBlobChunk * kBlobChunk;
        if (shared_at_ + kBlobChunk > kMemoFileLimit) {
            return errors::MemoFull(file_->path(), kMemoFileLimit);
        }
        shared_.assign(kBlobChunk, 0);
        shared_[0] = kSubBlock;
        StoreLe16(&shared_[1], 1);
        shared_next_entry_ = kSubEntries - 1;
        shared_free_ = kSubData;
    }
    const int entry = shared_next_entry_--;
    std::copy(data.begin(), data.end(), shared_.begin() + shared_free_);
    std::uint8_t* e = &shared_[kSharedSlotsStart + 5 * entry];
    e[0] = static_cast<std::uint8_t>(shared_free_ / 16);
    e[1] = static_cast<std::uint8_t>(chunks);
    StoreLe16(e + 2, 1);
    e[4] = static_cast<std::uint8_t>(data.size() - (chunks - 1) * 16);
    shared_free_ += chunks * 16;
    RETURN_IF_ERROR(file_->WriteAt(shared_at_, shared_.data(), shared_.size()));
    size_ = std::max(size_, shared_at_ + kBlobChunk);
    return static_cast<std::uint32_t>(shared_at_ | static_cast<std::uint32_t>(entry));
}

Result<std::uint32_t> BlobFile::AppendSingle(std::string_view data) {
    const std::uint64_t block = (size_ + kBlobChunk - 1) / kBlobChunk * kBlobChunk;
    const std::uint64_t chunks = (9 + data.size() + kBlobChunk - 1) / kBlobChunk;
    if (chunks > 0xFFFF) {
        return errors::MemoValueTooLong(file_->path(), data.size(), 0xFFFFull * kBlobChunk - 9);
    }
    if (block + chunks * kBlobChunk > kMemoFileLimit) {
        return errors::MemoFull(file_->path(), kMemoFileLimit);
    }
    std::vector<std::uint8_t> buf(chunks * kBlobChunk, 0);
    buf[0] = kSingleBlock;
    StoreLe16(&buf[1], static_cast<std::uint16_t>(chunks));
    StoreLe32(&buf[3], static_cast<std::uint32_t>(data.size()));
    StoreLe16(&buf[7], 1);
    std::copy(data.begin(), data.end(), buf.begin() + 9);
    RETURN_IF_ERROR(file_->WriteAt(block, buf.data(), buf.size()));
    size_ = block + buf.size();
    return static_cast<std::uint32_t>(block | 0xFF);
}

}  // namespace jet::paradox
