// Reading, converting and encoding the pieces of a Jet scan on worker threads, handed out in order.
#include "jet/statements/internal/PiecewiseRows.h"

#include <algorithm>

#include "base/PackedValues.h"
#include "jet/statements/internal/BatchedRows.h"
#include "jet/statements/internal/JetErrors.h"

namespace jet {
using base::Env;
using base::PackRow;
using base::Result;
using base::Status;
using base::Value;

namespace {

// Pieces a worker may have ready ahead of the caller, beyond the one it is filling.
constexpr std::size_t kSlotsPerWorker = 2;
// More workers than this only wait on each other for the caller's one thread.
constexpr int kMaxWorkers = 8;

}  // namespace

PiecewiseRows::PiecewiseRows(std::unique_ptr<mdb::PiecedScan> scan, std::size_t source_columns,
                             std::size_t columns, Convert convert, const MakeEncoder& make_encoder,
                             Env& env, int workers, const DirectEncoding* direct)
    : scan_(std::move(scan)),
      pieces_(scan_->piece_count()),
      source_columns_(source_columns),
      columns_(columns),
      convert_(std::move(convert)),
      direct_(direct != nullptr && direct->useful() ? direct : nullptr) {
    // One worker per processor: the caller's thread only places finished records and mostly
    // waits, so it needs no processor of its own.
    int n = workers > 0 ? workers : std::min(std::max(1, env.Processors()), kMaxWorkers);
    n = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(n), std::max<std::size_t>(pieces_, 1)));
    for (int i = 0; i < n; ++i) {
        auto w = std::make_unique<Worker>();
        w->convert = convert_;
        w->encoder = make_encoder();
        if (!w->encoder) break;  // the caller has checked that encoders can be made
        record_size_ = w->encoder->record_size();
        w->record.resize(columns_);
        workers_.push_back(std::move(w));
    }
    slots_.resize(std::max<std::size_t>(workers_.size(), 1) * kSlotsPerWorker);
    bool started = false;
    for (auto& w : workers_) {
        w->thread = env.StartThread([this, worker = w.get()] { Work(*worker); });
        if (!w->thread) break;  // the workers started so far do it all; with none, Next does
        started = true;
    }
    inline_ = !started;
}

PiecewiseRows::~PiecewiseRows() {
    {
        std::lock_guard<std::mutex> lock(mu_);
        stop_ = true;
    }
    work_cv_.notify_all();
    for (auto& w : workers_) w->thread.reset();  // joins
}

void PiecewiseRows::Work(Worker& w) {
    while (true) {
        std::size_t piece = 0;
        {
            std::unique_lock<std::mutex> lock(mu_);
            // A piece may be taken once the piece that last used its slot has been given back.
            work_cv_.wait(lock, [&] {
                return stop_ || next_piece_ >= pieces_ || next_piece_ < released_ + slots_.size();
            });
            if (stop_ || next_piece_ >= pieces_) return;
            piece = next_piece_++;
        }
        Slot& slot = slots_[piece % slots_.size()];  // ours alone until it is marked ready
        Fill(w, piece, slot);
        {
            std::lock_guard<std::mutex> lock(mu_);
            slot.ready = true;
        }
        ready_cv_.notify_one();
    }
}

void PiecewiseRows::Fill(Worker& w, std::size_t piece, Slot& slot) {
    slot.records.clear();
    slot.unfinished.clear();
    slot.has_unfinished = false;
    slot.rows = 0;
    slot.status = Status::Ok();
    Result<std::unique_ptr<mdb::RowCursor>> cursor = scan_->OpenPiece(piece);
    if (!cursor.ok()) {
        slot.status = cursor.status();
        return;
    }
    const std::size_t rs = record_size_;
    BatchedRows rows([&](std::span<std::vector<Value>> into,
                         std::size_t& n) { return (*cursor)->NextRows(into, n); },
                     w.batch);
    while (true) {
        Result<bool> more = rows.Next(w.row);
        if (!more.ok()) {
            slot.status = more.status();
            return;
        }
        if (!*more) return;
        const std::size_t index = slot.rows++;
        const std::size_t end = slot.records.size();
        slot.records.resize(end + rs);
        if (direct_ && direct_->Encode(*w.encoder, w.row, slot.records.data() + end)) continue;
        // The row number is the caller's to know: a message made here is thrown away.
        Status s = w.convert(w.row, 0, w.record);
        if (s.ok()) s = w.encoder->Encode(w.record, slot.records.data() + end);
        if (s.ok()) continue;
        slot.records.resize(end);
        // The conversion may have moved values out of the row: read it again as stored, for the
        // caller to convert and report. The piece ends here: the caller's conversion fails the
        // same way, so nothing after this row is needed.
        Result<std::unique_ptr<mdb::RowCursor>> again = scan_->OpenPiece(piece);
        std::vector<Value> row;
        Result<bool> got = again.ok() ? Result<bool>(false) : Result<bool>(again.status());
        for (std::size_t k = 0; again.ok() && k <= index; ++k) {
            got = (*again)->Next(row);
            if (!got.ok() || !*got) break;
        }
        if (!got.ok() || !*got) {
            --slot.rows;  // not handed out: the failure comes after the rows before it
            slot.status = !got.ok() ? got.status() : errors::RereadRowMissing();
        } else {
            PackRow(row, slot.unfinished);
            slot.has_unfinished = true;
            // Reported only if the caller finished the row after all.
            slot.status = errors::ConversionDiffers();
        }
        return;
    }
}

Result<bool> PiecewiseRows::Next(Run* run, std::vector<Value>& record) {
    *run = Run{};
    while (true) {
        if (done_) return false;
        if (slot_ == nullptr) {
            if (piece_ >= pieces_) {
                done_ = true;
                RETURN_IF_ERROR(scan_->CheckRowCount(rows_));
                return false;
            }
            Slot& slot = slots_[piece_ % slots_.size()];
            if (inline_) {
                if (workers_.empty()) return errors::NoConverter();
                Fill(*workers_.front(), piece_, slot);
            } else {
                std::unique_lock<std::mutex> lock(mu_);
                ready_cv_.wait(lock, [&] { return slot.ready; });
            }
            slot_ = &slot;
            handed_ = false;
        }
        Slot& slot = *slot_;
        const std::size_t finished = slot.rows - (slot.has_unfinished ? 1 : 0);
        if (!handed_) {
            handed_ = true;
            if (finished > 0) {
                rows_ += finished;
                run->records = slot.records.data();
                run->count = finished;
                return true;
            }
        }
        if (slot.has_unfinished) {
            slot.has_unfinished = false;
            UnpackRow(slot.unfinished.data(), source_columns_, scratch_);
            RETURN_IF_ERROR(convert_(scratch_, static_cast<std::int64_t>(++rows_), record));
            run->count = 1;
            return true;
        }
        if (!slot.status.ok()) {
            done_ = true;
            return slot.status;
        }
        // The piece is through: its slot goes back to the workers.
        {
            std::lock_guard<std::mutex> lock(mu_);
            slot.ready = false;
            ++released_;
        }
        work_cv_.notify_one();  // one slot: one worker can go on
        slot_ = nullptr;
        ++piece_;
    }
}

}  // namespace jet
