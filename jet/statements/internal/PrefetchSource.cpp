// Double-buffered read-ahead of a row source.
#include "jet/statements/internal/PrefetchSource.h"

namespace jet {
using base::Env;
using base::Result;
using base::Status;
using base::Value;

namespace {
constexpr std::size_t kBatchRows = 2048;
}

PrefetchSource::PrefetchSource(std::unique_ptr<RowSource> source, Env& env)
    : source_(std::move(source)) {
    for (int i = 0; i < 2; ++i) handoff_.at(i).rows.resize(kBatchRows);
    worker_ = env.StartThread([this] { Produce(); });
    direct_ = worker_ == nullptr;  // no thread to be had: read on the caller's thread instead
}

PrefetchSource::~PrefetchSource() {
    if (direct_) return;
    handoff_.Stop();
    worker_.reset();
}

void PrefetchSource::Produce() {
    std::uint64_t bm = 0;
    while (Batch* batch = handoff_.NextToFill()) {
        // The batch is ours until it is handed over.
        Batch& b = *batch;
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
        handoff_.Filled();
        if (last) return;
    }
}

Result<bool> PrefetchSource::Next(std::vector<Value>& row) {
    if (direct_) {
        std::uint64_t bm = 0;
        return source_->Next(row, bm);
    }
    while (true) {
        if (!reading_) {
            reading_ = &handoff_.NextToRead();
            at_ = 0;
        }
        Batch& b = *reading_;
        if (at_ < b.count) {
            row.swap(b.rows[at_++]);
            return true;
        }
        if (b.last) {
            if (!b.status.ok()) return b.status;
            return false;
        }
        handoff_.Read();
        reading_ = nullptr;
    }
}

}  // namespace jet
