// CopyRunner: carries a copy's rows from its source to the target's appender. Each batch of
// rows read from a piece of the source is converted and encoded (BatchEncoder) and placed by
// the appender, whole, in the source's order. How many threads do the work is a setting: with
// one worker everything runs on the caller's thread, a batch at a time (in line); with more,
// workers read, convert and encode whole pieces ahead of the caller, which only places them.
//
// Either way the outcome is the same: every row once, in the source's order; the first failure
// (of the source, of a conversion, or of the appender) after the rows before it, a refused row
// named by its number, counted from 1 in the source's order; and nothing after it. At most two
// pieces per worker are held at a time, so memory does not grow with the table. Threads are
// started through the Env; where none can be started, the caller's thread does the work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/statements/internal/BatchEncoder.h"
#include "jet/statements/internal/CopyPlan.h"
#include "jet/statements/internal/CopySource.h"
#include "jet/statements/internal/Deadline.h"

namespace jet {

class CopyRunner {
  public:
    // `workers` above 1 needs a parallel source and an appender that makes encoders. The plan,
    // the source and the appender must outlive the runner.
    CopyRunner(const CopyPlan& plan, CopySource& source, paradox::Appender& appender,
               base::Env& env, int workers);
    ~CopyRunner();
    CopyRunner(const CopyRunner&) = delete;
    CopyRunner& operator=(const CopyRunner&) = delete;

    // Hands every row to the appender (which the caller then commits); the first failure, or
    // kTimeout once the deadline has passed.
    base::Status Run(Deadline& deadline, std::int64_t timeout_ms);

  private:
    // What a worker made of (part of) a piece: its encoded records, the rows that go by
    // Appender::Add between them, and how it ended.
    struct Slot {
        std::vector<std::uint8_t> records;  // [0, encoded) back to back; only ever grows
        std::size_t encoded = 0;
        std::vector<paradox::Record> added;     // [0, added_count) are this slot's
        std::vector<std::size_t> added_before;  // the encoded row each goes before
        std::size_t added_count = 0;
        enum class End : std::uint8_t { kOpen, kFailed, kRefused } end = End::kOpen;
        base::Status failure;  // kFailed: the source's
        RowFault fault;        // kRefused
        bool ready = false;    // filled, for the caller to place
        void Reset();
    };
    struct Worker {
        explicit Worker(BatchEncoder e) : encoder(std::move(e)) {}
        BatchEncoder encoder;
        std::vector<provider::Row> batch;
        std::unique_ptr<base::Thread> thread;
    };

    base::Status RunInLine(Deadline& deadline, std::int64_t timeout_ms);
    base::Status RunThreaded(Deadline& deadline, std::int64_t timeout_ms);
    void Work(Worker& w);
    // Reads up to `batches` batches of `cursor` into the slot; false once the piece has ended
    // (at its end, or at a failure or refusal, kept in the slot).
    bool Fill(Worker& w, BatchCursor& cursor, Slot& slot, std::size_t batches);
    void FillPiece(Worker& w, std::size_t piece, Slot& slot);
    // Hands the slot's rows to the appender, then the slot's failure, if any.
    base::Status Place(const Slot& slot);

    const CopyPlan& plan_;
    CopySource& source_;
    paradox::Appender& appender_;
    const std::size_t pieces_;
    std::size_t record_size_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Slot> slots_;
    std::uint64_t rows_ = 0;  // rows placed

    std::mutex mu_;
    std::condition_variable work_cv_;   // a slot was given back, or stop
    std::condition_variable ready_cv_;  // a slot was filled
    std::size_t next_piece_ = 0;        // the next piece a worker takes
    std::size_t released_ = 0;          // pieces the caller has placed
    bool stop_ = false;
    bool threaded_ = false;  // at least one worker thread runs
};

}  // namespace jet
