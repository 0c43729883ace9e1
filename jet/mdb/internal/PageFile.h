// PageFile: a Jet database file seen as an array of fixed-size pages. Reads whole pages only and
// refuses page numbers beyond the end of the file, so that no pointer taken from the file can
// lead outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Env.h"
#include "base/Status.h"

namespace jet::mdb {

class PageFile {
  public:
    // Takes an open file and the page size of its format. A trailing partial page is ignored.
    PageFile(std::unique_ptr<base::File> file, std::uint32_t page_size, std::uint64_t file_size);

    const std::string& path() const { return file_->path(); }
    std::uint32_t page_size() const { return page_size_; }
    std::uint32_t page_count() const { return page_count_; }
    std::uint64_t file_size() const { return file_size_; }

    // Reads page `page` into buf (page_size() bytes). kCorrupt when the page lies beyond the file.
    base::Status Read(std::uint32_t page, std::uint8_t* buf);
    // Reads `count` consecutive pages starting at `page` in one call (all must exist).
    base::Status ReadPages(std::uint32_t page, std::uint32_t count, std::uint8_t* buf);

  private:
    std::unique_ptr<base::File> file_;
    std::uint32_t page_size_;
    std::uint32_t page_count_;
    std::uint64_t file_size_;
};

}  // namespace jet::mdb
