// PiecewiseRows: the rows of a Jet table read, converted and encoded for the target table on
// several threads at once, piece by piece (a few consecutive pages of the table each), and handed
// to the caller in the table's order, a run of finished records at a time, so that the caller only
// has to place them.
//
// Rows come out exactly as a single thread would make them: in the source's order, with the
// same row numbers in messages, the first failure after the rows before it. A row that a worker
// cannot convert or encode ends its piece: it is handed over as read from the source and
// converted on the caller's thread, so that its error carries its row number. At most a few
// pieces per worker are held at a time, so memory does not grow with the table. Destroying the
// stream stops and joins its threads. Threads are started through the Env; where none can be
// started, the caller's thread does the work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "base/Value.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/statements/internal/BatchedRows.h"
#include "jet/statements/internal/DirectEncoding.h"

namespace jet {

class PiecewiseRows {
  public:
    // Turns source row `number` (1-based) into the target's record; `in` may be left moved from.
    // Each worker uses a copy of its own.
    using Convert = std::function<base::Status(std::vector<base::Value>& in, std::int64_t number,
                                               std::vector<base::Value>& out)>;
    // Makes one encoder for each worker (called on the constructing thread).
    using MakeEncoder = std::function<std::unique_ptr<paradox::RecordEncoder>()>;

    // The scan reads `source_columns` columns; `columns` is the size of each converted record.
    // `workers` 0 picks a number from the processors the Env says the process may use. The
    // encoders must not be null. With `direct` (which must outlive the stream), rows it can
    // encode as read skip the conversion.
    PiecewiseRows(std::unique_ptr<mdb::PiecedScan> scan, std::size_t source_columns,
                  std::size_t columns, Convert convert, const MakeEncoder& make_encoder,
                  base::Env& env, int workers = 0, const DirectEncoding* direct = nullptr);
    ~PiecewiseRows();
    PiecewiseRows(const PiecewiseRows&) = delete;
    PiecewiseRows& operator=(const PiecewiseRows&) = delete;

    // What Next hands out: `count` finished records back to back (record_size() bytes each,
    // valid until the next call), or, with `records` null, one row converted into the caller's
    // record for the appender's Add.
    struct Run {
        const std::uint8_t* records = nullptr;
        std::size_t count = 0;
    };
    // The next rows; false at the end; the first failure in its place.
    base::Result<bool> Next(Run* run, std::vector<base::Value>& record);

    std::size_t record_size() const { return record_size_; }

  private:
    // One piece's output: its records back to back; when the last row could not be finished,
    // that row as read (packed); then the piece's own failure, if any.
    struct Slot {
        std::vector<std::uint8_t> records;
        std::string unfinished;
        bool has_unfinished = false;
        std::size_t rows = 0;
        base::Status status;
        bool ready = false;
    };
    struct Worker {
        Convert convert;
        std::unique_ptr<paradox::RecordEncoder> encoder;
        std::vector<base::Value> row;
        std::vector<std::vector<base::Value>> batch =
            std::vector<std::vector<base::Value>>(kRowBatch);
        std::vector<base::Value> record;
        std::unique_ptr<base::Thread> thread;
    };

    void Work(Worker& w);
    void Fill(Worker& w, std::size_t piece, Slot& slot);

    std::unique_ptr<mdb::PiecedScan> scan_;
    const std::size_t pieces_;
    const std::size_t source_columns_;
    const std::size_t columns_;
    Convert convert_;  // the caller's own, for the unfinished rows
    const DirectEncoding* direct_;
    std::size_t record_size_ = 0;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<Slot> slots_;
    bool inline_ = false;  // no thread was started: Next fills the pieces itself

    std::mutex mu_;
    std::condition_variable work_cv_;   // a slot was given back, or stop
    std::condition_variable ready_cv_;  // a slot was filled
    std::size_t next_piece_ = 0;        // the next piece a worker takes
    std::size_t released_ = 0;          // pieces the caller has finished with
    bool stop_ = false;

    // The caller's position.
    std::size_t piece_ = 0;             // the piece being handed out
    Slot* slot_ = nullptr;              // its slot once ready
    bool handed_ = false;               // its finished records have been handed out
    std::uint64_t rows_ = 0;            // rows handed out in all
    std::vector<base::Value> scratch_;  // an unfinished row as read
    bool done_ = false;
};

}  // namespace jet
