// Double-buffered read-ahead of a row source.
#include "jet/provider/PrefetchSource.h"

#include <system_error>

namespace jet {

namespace {
// Reads a source ahead on one worker thread through two batches: Produce fills one while Next
// empties the other, and handoff_ passes them between the threads. The batch marked last ends the
// reading. Without a thread, Next calls the source directly.
constexpr std::size_t kBatchRows = 2048;
}

PrefetchSource::PrefetchSource(std::unique_ptr<RowSource> source) : source_(std::move(source)) {
    for (Batch& b : batches_) b.rows.resize(kBatchRows);
    try {
        worker_ = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
        direct_ = true;  // no thread to be had: read on the caller's thread instead
    }
}

PrefetchSource::~PrefetchSource() {
    if (direct_) return;
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
}

void PrefetchSource::Produce() {
    int filling = 0;
    std::uint64_t bm = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return stop_ || !full_[filling]; });
            if (stop_) return;
        }
        // The batch is ours until it is marked full.
        Batch& b = batches_[filling];
        b.count = 0;
        b.last = false;
        b.status = Status::Ok();
        while (b.count < b.rows.size()) {
            Result<bool> more = source_->Next(b.rows[b.count], bm);
            if (!more.ok()) {
                b.status = more.status();
                b.last = true;
                break;
            }
            if (!*more) {
                b.last = true;
                break;
            }
            ++b.count;
        }
        const bool last = b.last;
        {
            std::lock_guard<std::mutex> lock(mu_);
            full_[filling] = true;
        }
        cv_.notify_all();
        if (last) return;
        filling ^= 1;
    }
}

Result<bool> PrefetchSource::Next(std::vector<Value>& row) {
    if (direct_) {
        std::uint64_t bm = 0;
        return source_->Next(row, bm);
    }
    while (true) {
        if (!holding_) {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return full_[reading_]; });
            holding_ = true;
            at_ = 0;
        }
        Batch& b = batches_[reading_];
        if (at_ < b.count) {
            row.swap(b.rows[at_++]);
            return true;
        }
        if (b.last) {
            if (!b.status.ok()) return b.status;
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(mu_);
            full_[reading_] = false;
        }
        cv_.notify_all();
        holding_ = false;
        reading_ ^= 1;
    }
}

}  // namespace jet
