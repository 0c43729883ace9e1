// ConvertedRows: the rows of a source, converted for the target, produced on a helper thread
// while the caller writes the rows converted before. The source is read ahead on a thread of
// its own (PrefetchSource), so reading, converting and writing run side by side. Converted rows
// cross to the caller packed into dense byte batches (base/PackedValues), reused batch to batch:
// nothing is allocated per row once the stream runs. Rows come out in the source's order; the
// first failure (of the source or of a conversion) comes after the rows before it, and nothing
// after it is converted. Destroying the stream stops and joins its threads. The threads are
// started through the Env; where none can be started, the caller's thread does the work.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "jet/statements/internal/BatchHandoff.h"
#include "jet/statements/internal/PrefetchSource.h"
#include "jet/statements/internal/RowSource.h"

namespace jet {

class ConvertedRows {
  public:
    // Turns source row `number` (1-based) into the target's record; `in` may be left moved from.
    using Convert = std::function<base::Status(std::vector<base::Value>& in, std::int64_t number,
                                               std::vector<base::Value>& out)>;

    // `columns` is the size of each converted record.
    ConvertedRows(std::unique_ptr<RowSource> source, std::size_t columns, Convert convert,
                  base::Env& env);
    ~ConvertedRows();
    ConvertedRows(const ConvertedRows&) = delete;
    ConvertedRows& operator=(const ConvertedRows&) = delete;

    // Fills `record` with the next converted row (its Values' buffers reused); false at the end;
    // the failure in its place.
    base::Result<bool> Next(std::vector<base::Value>& record);

  private:
    struct Batch {
        std::string bytes;
        std::size_t rows = 0;
        bool last = false;    // nothing comes after this batch
        base::Status status;  // the failure after the rows of this batch
    };
    void Produce();
    // Reads and converts one row into record_; false at the end or on failure (in status).
    bool ConvertOne(base::Status& status);

    PrefetchSource source_;
    std::size_t columns_;
    Convert convert_;
    std::vector<base::Value> row_;     // the converter thread's row as read
    std::vector<base::Value> record_;  // and as converted
    std::int64_t number_ = 0;

    BatchHandoff<Batch> handoff_;
    Batch* reading_ = nullptr;  // the caller's batch while it holds one
    const char* at_ = nullptr;  // next packed row of the caller's batch
    std::size_t left_ = 0;      // rows of it not yet handed out
    bool direct_ = false;       // no helper thread: Next converts on the caller's thread
    std::unique_ptr<base::Thread> worker_;  // last: joined before the rest goes
};

}  // namespace jet
