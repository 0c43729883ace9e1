// BlobFile: the .MB file that holds memo and binary values too long for their record's leader.
// Reads both block kinds (a blob alone in its block, or up to 64 small blobs sharing one), with
// every pointer and length checked against the file as it is: other writers end the file with
// a last block shorter than a full chunk, and a value there reads exactly as any other. Writes
// new blobs at the end of the file, from the next chunk boundary on (so a short last block is
// padded with zeros), small ones (up to 2 KiB) sharing blocks, larger ones in blocks of their
// own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"

namespace jet::paradox {

constexpr std::uint32_t kBlobChunk = 4096;
constexpr std::uint32_t kBlobValueStart = 9;     // of a value in a block of its own
constexpr std::uint32_t kSharedSlotsStart = 12;  // of the 5-byte slots of a shared block

class BlobFile {
  public:
    explicit BlobFile(std::unique_ptr<base::File> file) : file_(std::move(file)) {}
    // Stands for a memo file that is not there: every call fails with `why`.
    static std::unique_ptr<BlobFile> Absent(base::Status why);

    // The header block of an empty .MB file.
    static std::vector<std::uint8_t> NewHeader();

    // Checks the header block; kCorrupt naming the file otherwise.
    base::Status CheckHeader();
    // Reads the blob a record points at; kCorrupt when the pointer or the length disagree
    // with the file.
    base::Status Read(std::uint32_t pointer, std::uint32_t length, std::string& out);
    // Makes the checks of Read without reading the value itself.
    base::Status Check(std::uint32_t pointer, std::uint32_t length);
    // Writes `data` past the old end of the file and returns the record's pointer.
    base::Result<std::uint32_t> Append(std::string_view data);

    base::File* file() { return file_.get(); }

  private:
    base::Status Corrupt(const std::string& what);
    // Where in the file the value a record points at starts, once the pointer and the length
    // have been checked against the file.
    base::Result<std::uint64_t> Find(std::uint32_t pointer, std::uint32_t length);
    base::Result<std::uint32_t> AppendSingle(std::string_view data);
    base::Result<std::uint32_t> AppendShared(std::string_view data);

    std::unique_ptr<base::File> file_;
    base::Status absent_;  // why there is no file_
    std::uint64_t size_ = 0;
    bool size_known_ = false;
    // The shared block being filled by this writer (always past the old end of the file).
    std::vector<std::uint8_t> shared_;
    std::uint64_t shared_at_ = 0;
    int shared_next_entry_ = -1;     // entries are handed out from 63 down
    std::uint32_t shared_free_ = 0;  // first free byte
};

}  // namespace jet::paradox
