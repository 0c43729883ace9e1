// BatchedRows: takes rows from a source many at a time, which costs the source one call a batch
// instead of one a row, and hands them out one at a time as the source's own Next would: the
// same rows in the same order, and a failure only after the rows read before it.
#pragma once

#include <cassert>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace jet {

// Rows a batch: enough that the source's call is paid for, few enough to stay in the cache.
inline constexpr std::size_t kRowBatch = 64;

// `fill(rows, n)` reads up to rows.size() rows into rows[0, n); fewer with Ok means the end.
template <class Fill>
class BatchedRows {
  public:
    // `storage` holds the batch (its size is the batch's); it is reused from batch to batch.
    BatchedRows(Fill fill, std::vector<std::vector<base::Value>>& storage)
        : fill_(std::move(fill)), rows_(storage) {
        assert(!rows_.empty());
    }

    // Swaps the next row into `row`; what `row` held goes back to the batch, to be reused.
    base::Result<bool> Next(std::vector<base::Value>& row) {
        if (at_ == have_ && !ended_) {
            status_ = fill_(std::span<std::vector<base::Value>>(rows_), have_);
            at_ = 0;
            ended_ = !status_.ok() || have_ < rows_.size();
        }
        if (at_ == have_) {
            if (!status_.ok()) return status_;
            return false;
        }
        row.swap(rows_[at_++]);
        return true;
    }

  private:
    Fill fill_;
    std::vector<std::vector<base::Value>>& rows_;
    std::size_t have_ = 0, at_ = 0;
    bool ended_ = false;
    base::Status status_ = base::Status::Ok();
};

}  // namespace jet
