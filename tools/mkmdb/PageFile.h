// PageFile: the file being written, seen as numbered pages of one size. Page numbers are handed
// out in order; a page may be written later than pages after it (a table definition is written
// once its rows are counted). Runs of consecutive pages are gathered and written in large calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"

namespace mkmdb {

class PageFile {
  public:
    PageFile(std::unique_ptr<base::File> file, std::uint32_t page_size);

    // Reserves the next page number.
    std::uint32_t Allocate();
    // Writes one whole page (page_size bytes) that was allocated and not written yet.
    base::Status Write(std::uint32_t page, const std::vector<std::uint8_t>& bytes);
    // Writes what is buffered, checks that every allocated page was written, makes it durable.
    base::Status Finish();

    std::uint32_t page_count() const { return static_cast<std::uint32_t>(written_.size()); }
    std::uint32_t page_size() const { return page_size_; }

  private:
    base::Status FlushRun();

    std::unique_ptr<base::File> file_;
    std::uint32_t page_size_;
    std::vector<bool> written_;
    std::vector<std::uint8_t> run_;  // pages run_start_ .. run_start_ + run_pages - 1
    std::uint32_t run_start_ = 0;
};

}  // namespace mkmdb
