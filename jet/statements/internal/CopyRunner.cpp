// Carrying a copy's batches from the source to the appender, on one thread or several.
#include "jet/statements/internal/CopyRunner.h"

#include <algorithm>

#include "jet/statements/internal/JetErrors.h"

namespace jet {
using base::Env;
using base::Result;
using base::Status;
using provider::Row;

namespace {

// Rows read from a cursor at once: enough that the calls per batch (the cursor's, and in line
// the appender's) are paid for, few enough that the batch and its records stay in the cache.
// A worker's batches only fill its piece, so each worker holds a smaller one.
constexpr std::size_t kBatchRows = 256;
constexpr std::size_t kWorkerBatchRows = 64;
// Pieces a worker may have ready ahead of the caller, beyond the one it is filling.
constexpr std::size_t kSlotsPerWorker = 2;

}  // namespace

void CopyRunner::Slot::Reset() {
    encoded = 0;
    added_count = 0;
    end = End::kOpen;
    failure = Status::Ok();
}

CopyRunner::CopyRunner(const CopyPlan& plan, CopySource& source, paradox::Appender& appender,
                       Env& env, int workers)
    : plan_(plan), source_(source), appender_(appender), pieces_(source.piece_count()) {
    const std::size_t n = workers > 1 && source.parallel()
                              ? std::min<std::size_t>(static_cast<std::size_t>(workers),
                                                      std::max<std::size_t>(pieces_, 1))
                              : 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::unique_ptr<paradox::RecordEncoder> encoder = appender_.MakeEncoder();
        // Workers need encoders: without them the rows go by Add, on the caller's thread.
        if (i > 0 && !encoder) break;
        auto w = std::make_unique<Worker>(BatchEncoder(plan_, std::move(encoder)));
        record_size_ = w->encoder.record_size();
        w->batch.resize(n > 1 ? kWorkerBatchRows : kBatchRows);
        workers_.push_back(std::move(w));
    }
    slots_.resize(workers_.size() == 1 ? 1 : workers_.size() * kSlotsPerWorker);
    if (workers_.size() < 2) return;
    for (auto& w : workers_) {
        w->thread = env.StartThread([this, worker = w.get()] { Work(*worker); });
        if (!w->thread) break;  // the workers started so far do it all; with none, Run does
        threaded_ = true;
    }
}

CopyRunner::~CopyRunner() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    work_cv_.notify_all();
    for (auto& w : workers_) w->thread.reset();  // joins
}

Status CopyRunner::Run(Deadline& deadline, std::int64_t timeout_ms) {
    RETURN_IF_ERROR(threaded_ ? RunThreaded(deadline, timeout_ms)
                              : RunInLine(deadline, timeout_ms));
    return source_.Finish(rows_);
}

Status CopyRunner::RunInLine(Deadline& deadline, std::int64_t timeout_ms) {
    Worker& w = *workers_.front();
    Slot& slot = slots_.front();
    for (std::size_t piece = 0; piece < pieces_; ++piece) {
        Result<std::unique_ptr<BatchCursor>> cursor = source_.OpenPiece(piece);
        if (!cursor.ok()) return cursor.status();
        bool more = true;
        while (more) {
            if (deadline.Expired()) return errors::Timeout(timeout_ms);
            slot.Reset();
            more = Fill(w, **cursor, slot, 1);
            RETURN_IF_ERROR(Place(slot));
        }
    }
    return Status::Ok();
}

Status CopyRunner::RunThreaded(Deadline& deadline, std::int64_t timeout_ms) {
    for (std::size_t piece = 0; piece < pieces_; ++piece) {
        Slot& slot = slots_[piece % slots_.size()];
        {
            std::unique_lock<std::mutex> lock(mu_);
            ready_cv_.wait(lock, [&] { return slot.ready; });
        }
        if (deadline.Expired()) return errors::Timeout(timeout_ms);
        RETURN_IF_ERROR(Place(slot));
        // The piece is placed: its slot goes back to the workers.
        {
            std::lock_guard<std::mutex> lock(mu_);
            slot.ready = false;
            ++released_;
        }
        work_cv_.notify_one();  // one slot: one worker can go on
    }
    return Status::Ok();
}

void CopyRunner::Work(Worker& w) {
    while (true) {
        std::size_t piece = 0;
        {
            std::unique_lock<std::mutex> lock(mu_);
            // A piece may be taken once the piece that last used its slot has been placed.
            work_cv_.wait(lock, [&] {
                return stop_ || next_piece_ >= pieces_ || next_piece_ < released_ + slots_.size();
            });
            if (stop_ || next_piece_ >= pieces_) return;
            piece = next_piece_++;
        }
        Slot& slot = slots_[piece % slots_.size()];  // ours alone until it is marked ready
        FillPiece(w, piece, slot);
        {
            std::lock_guard<std::mutex> lock(mu_);
            slot.ready = true;
        }
        ready_cv_.notify_one();
    }
}

void CopyRunner::FillPiece(Worker& w, std::size_t piece, Slot& slot) {
    slot.Reset();
    Result<std::unique_ptr<BatchCursor>> cursor = source_.OpenPiece(piece);
    if (!cursor.ok()) {
        slot.end = Slot::End::kFailed;
        slot.failure = cursor.status();
        return;
    }
    Fill(w, **cursor, slot, SIZE_MAX);
}

bool CopyRunner::Fill(Worker& w, BatchCursor& cursor, Slot& slot, std::size_t batches) {
    const std::size_t rs = w.encoder.record_size();
    for (; batches > 0; --batches) {
        std::size_t n = 0;
        Status read = cursor.NextRows(w.batch, n);
        // Room for the whole batch at once; the slot's buffer only ever grows, so a slot reused
        // piece after piece soon stops allocating (and clearing) memory.
        if (slot.records.size() < (slot.encoded + n) * rs)
            slot.records.resize((slot.encoded + n) * rs);
        for (std::size_t i = 0; i < n; ++i) {
            switch (w.encoder.Encode(w.batch[i], slot.records.data() + slot.encoded * rs)) {
                case BatchEncoder::Outcome::kEncoded:
                    ++slot.encoded;
                    continue;
                case BatchEncoder::Outcome::kRecord:
                    if (slot.added_count == slot.added.size()) {
                        slot.added.emplace_back();
                        slot.added_before.emplace_back();
                    }
                    slot.added[slot.added_count] = w.encoder.record();
                    slot.added_before[slot.added_count++] = slot.encoded;
                    continue;
                case BatchEncoder::Outcome::kRefused:
                    slot.end = Slot::End::kRefused;
                    slot.fault = w.encoder.fault();
                    return false;
            }
        }
        if (!read.ok()) {
            slot.end = Slot::End::kFailed;
            slot.failure = std::move(read);
            return false;
        }
        if (n < w.batch.size()) return false;
    }
    return true;
}

Status CopyRunner::Place(const Slot& slot) {
    const std::size_t rs = record_size_;
    std::size_t placed = 0;
    auto encoded_up_to = [&](std::size_t end) -> Status {
        if (end == placed) return Status::Ok();
        Status s = appender_.AddEncoded(slot.records.data() + placed * rs, end - placed);
        rows_ += end - placed;
        placed = end;
        return s;
    };
    for (std::size_t j = 0; j < slot.added_count; ++j) {
        RETURN_IF_ERROR(encoded_up_to(slot.added_before[j]));
        RETURN_IF_ERROR(appender_.Add(slot.added[j]));
        ++rows_;
    }
    RETURN_IF_ERROR(encoded_up_to(slot.encoded));
    switch (slot.end) {
        case Slot::End::kOpen:
            return Status::Ok();
        case Slot::End::kFailed:
            return slot.failure;
        case Slot::End::kRefused:
            return plan_.Refusal(slot.fault, static_cast<std::int64_t>(rows_) + 1);
    }
    return Status::Ok();
}

}  // namespace jet
