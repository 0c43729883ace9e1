// Whole-page reads of a Jet database file, bounded by the file's length.
#include "jet/mdb/internal/PageFile.h"

#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::File;
using base::Status;

PageFile::PageFile(std::unique_ptr<File> file, std::uint32_t page_size, std::uint64_t file_size)
    : file_(std::move(file)),
      page_size_(page_size),
      page_count_(
          static_cast<std::uint32_t>(std::min<std::uint64_t>(file_size / page_size, 0xFFFFFFFFu))),
      file_size_(file_size) {}

Status PageFile::Read(std::uint32_t page, std::uint8_t* buf) { return ReadPages(page, 1, buf); }

Status PageFile::ReadPages(std::uint32_t page, std::uint32_t count, std::uint8_t* buf) {
    if (count == 0) return Status::Ok();
    if (page >= page_count_ || count > page_count_ - page) {
        return errors::PageOutsideFile(path(), page, page_count_);
    }
    std::size_t got = 0;
    const std::size_t n = static_cast<std::size_t>(count) * page_size_;
    RETURN_IF_ERROR(file_->ReadAt(static_cast<std::uint64_t>(page) * page_size_, buf, n, &got));
    if (got != n) {
        return errors::FileEndsInPage(path(), page);
    }
    return Status::Ok();
}

}  // namespace jet::mdb
