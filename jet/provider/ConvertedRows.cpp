// Converting a source on a helper thread, handed over in packed batches.
#include "jet/provider/ConvertedRows.h"

#include <system_error>

#include "jet/provider/PackedRow.h"

namespace jet {

namespace {
// A batch is handed over once it holds this many bytes or rows: small enough to stay in the
// cache between the two threads, large enough that the hand-over costs nothing per row.
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::size_t kBatchRows = 1024;
}  // namespace

ConvertedRows::ConvertedRows(std::unique_ptr<RowSource> source, std::size_t columns,
                             Convert convert)
    : source_(std::move(source)), columns_(columns), convert_(std::move(convert)) {
    record_.resize(columns_);
    for (Batch& b : batches_) b.bytes.reserve(kBatchBytes + 4096);
    try {
        worker_ = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
        direct_ = true;
    }
}

ConvertedRows::~ConvertedRows() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    cv_.notify_all();
    worker_.join();
}

bool ConvertedRows::ConvertOne(Status& status) {
    Result<bool> more = source_.Next(row_);
    if (!more.ok()) {
        status = more.status();
        return false;
    }
    if (!*more) return false;
    status = convert_(row_, ++number_, record_);
    return status.ok();
}

void ConvertedRows::Produce() {
    int filling = 0;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return stop_ || !full_[filling]; });
            if (stop_) return;
        }
        // The batch is ours until it is marked full.
        Batch& b = batches_[filling];
        b.bytes.clear();
        b.rows = 0;
        b.last = false;
        b.status = Status::Ok();
        while (b.rows < kBatchRows && b.bytes.size() < kBatchBytes) {
            if (!ConvertOne(b.status)) {
                b.last = true;
                break;
            }
            PackRow(record_, b.bytes);
            ++b.rows;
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

Result<bool> ConvertedRows::Next(std::vector<Value>& record) {
    if (direct_) {
        Status s;
        if (ConvertOne(s)) {
            record.swap(record_);
            record_.resize(columns_);
            return true;
        }
        if (!s.ok()) return s;
        return false;
    }
    while (true) {
        if (!holding_) {
            std::unique_lock<std::mutex> lock(mu_);
            cv_.wait(lock, [&] { return full_[reading_]; });
            holding_ = true;
            at_ = batches_[reading_].bytes.data();
            left_ = batches_[reading_].rows;
        }
        Batch& b = batches_[reading_];
        if (left_ > 0) {
            at_ = UnpackRow(at_, columns_, record);
            --left_;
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
