// PageFile: page allocation and buffered positional writes through base::Env.
#include "tools/mkmdb/PageFile.h"

namespace mkmdb {

namespace {
constexpr std::size_t kRunBytes = 1 << 20;  // gather up to 1 MiB of consecutive pages
}

PageFile::PageFile(std::unique_ptr<base::File> file, std::uint32_t page_size)
    : file_(std::move(file)), page_size_(page_size) {}

// A page number is an index into written_, so numbering starts at 0 and page_count() is simply the
// vector's size.
std::uint32_t PageFile::Allocate() {
    written_.push_back(false);
    return static_cast<std::uint32_t>(written_.size() - 1);
}

// Refuses a page that was not allocated, was written before or has the wrong length, before
// anything is buffered.
base::Status PageFile::Write(std::uint32_t page, const std::vector<std::uint8_t>& bytes) {
    if (page >= written_.size() || written_[page] || bytes.size() != page_size_) {
        return base::Status(base::Code::kInternal, "ページ " + std::to_string(page) +
                                                       " の書き込みが不正です: " + file_->path());
    }
    written_[page] = true;
    const std::uint32_t run_pages = static_cast<std::uint32_t>(run_.size() / page_size_);
    // A run goes out as one WriteAt, so its pages must be consecutive. With pages 5 to 7 buffered,
    // page 8 extends the run, while page 3 flushes it and starts a new one.
    if (!run_.empty() && page != run_start_ + run_pages) RETURN_IF_ERROR(FlushRun());
    if (run_.empty()) run_start_ = page;
    run_.insert(run_.end(), bytes.begin(), bytes.end());
    if (run_.size() >= kRunBytes) return FlushRun();
    return base::Status::Ok();
}

// The returned status is the only sign of a failed write: the run is emptied either way and its
// pages stay marked in written_.
base::Status PageFile::FlushRun() {
    if (run_.empty()) return base::Status::Ok();
    base::Status s = file_->WriteAt(static_cast<std::uint64_t>(run_start_) * page_size_,
                                    run_.data(), run_.size());
    run_.clear();
    return s;
}

// Flushing first puts the last buffered pages into what Sync makes durable.
base::Status PageFile::Finish() {
    RETURN_IF_ERROR(FlushRun());
    for (std::size_t i = 0; i < written_.size(); ++i) {
        if (!written_[i]) {
            return base::Status(base::Code::kInternal, "ページ " + std::to_string(i) +
                                                           " が書かれていません: " + file_->path());
        }
    }
    return file_->Sync();
}

}  // namespace mkmdb
