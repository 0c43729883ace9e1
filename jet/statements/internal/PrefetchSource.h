// PrefetchSource: reads a RowSource ahead on a helper thread, in batches, so that reading and
// decoding the source overlaps converting and writing the target. Rows come out in the source's
// order with its errors; the values are moved, not copied, and the batch buffers are reused, so
// the stream allocates nothing per row once it runs. Destroying it stops and joins the thread.
// The thread is started through the Env; where none can be started it reads on the caller's
// thread.
#pragma once

#include <memory>
#include <vector>

#include "base/Env.h"
#include "jet/statements/internal/BatchHandoff.h"
#include "jet/statements/internal/RowSource.h"

namespace jet {

class PrefetchSource {
  public:
    PrefetchSource(std::unique_ptr<RowSource> source, base::Env& env);
    ~PrefetchSource();
    PrefetchSource(const PrefetchSource&) = delete;
    PrefetchSource& operator=(const PrefetchSource&) = delete;

    // Swaps the next row into `row`; false at the end; the source's error when it failed.
    base::Result<bool> Next(std::vector<base::Value>& row);

  private:
    struct Batch {
        std::vector<std::vector<base::Value>> rows;
        std::size_t count = 0;
        bool last = false;    // the source has no more rows after this batch
        base::Status status;  // the source's failure, reported after the rows before it
    };
    void Produce();

    std::unique_ptr<RowSource> source_;
    BatchHandoff<Batch> handoff_;
    Batch* reading_ = nullptr;  // the consumer's batch while it holds one
    std::size_t at_ = 0;        // next row of the consumer's batch
    bool direct_ = false;       // no helper thread could be started: Next reads the source itself
    std::unique_ptr<base::Thread> worker_;  // last: joined before the rest goes
};

}  // namespace jet
