// Converting a source on a helper thread, handed over in packed batches.
#include "jet/statements/internal/ConvertedRows.h"

#include "base/PackedValues.h"

namespace jet {
using base::Env;
using base::Result;
using base::Status;
using base::Value;

namespace {
// A batch is handed over once it holds this many bytes or rows: small enough to stay in the
// cache between the two threads, large enough that the hand-over costs nothing per row.
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::size_t kBatchRows = 1024;
}  // namespace

ConvertedRows::ConvertedRows(std::unique_ptr<RowSource> source, std::size_t columns,
                             Convert convert, Env& env)
    : source_(std::move(source), env), columns_(columns), convert_(std::move(convert)) {
    record_.resize(columns_);
    for (int i = 0; i < 2; ++i) handoff_.at(i).bytes.reserve(kBatchBytes + 4096);
    worker_ = env.StartThread([this] { Produce(); });
    direct_ = worker_ == nullptr;
}

ConvertedRows::~ConvertedRows() {
    if (direct_) return;
    handoff_.Stop();
    worker_.reset();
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
    while (Batch* batch = handoff_.NextToFill()) {
        // The batch is ours until it is handed over.
        Batch& b = *batch;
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
        handoff_.Filled();
        if (last) return;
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
        if (!reading_) {
            reading_ = &handoff_.NextToRead();
            at_ = reading_->bytes.data();
            left_ = reading_->rows;
        }
        Batch& b = *reading_;
        if (left_ > 0) {
            at_ = UnpackRow(at_, columns_, record);
            --left_;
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
