// The batch append of a table (Appender in ParadoxTable.h): one write for the whole batch.
#include <algorithm>
#include <cstring>

#include "jet/paradox/internal/ParadoxErrors.h"
#include "jet/paradox/internal/TableImpl.h"

namespace jet::paradox {
using base::Code;
using base::Result;
using base::Status;
using base::TextCodec;
using base::Value;

namespace {

// A batch append: rows that come in key order (or any order in an unkeyed table) are written
// block by block as they come; rows out of key order wait in memory and are put in place at
// Commit.
class AppenderImpl final : public Appender {
  public:
    AppenderImpl(TableImpl& table, std::unique_ptr<Write> w)
        : table_(table),
          w_(std::move(w)),
          rec_(w_->header.record_size),
          keyed_(table.KeyBytes() > 0),
          auto_inc_(
              std::any_of(w_->header.schema.fields.begin(), w_->header.schema.fields.end(),
                          [](const FieldDef& f) { return f.type == FieldType::kAutoIncrement; })) {}

    Status Add(const Record& row) override {
        if (!failed_.ok()) return failed_;
        if (done_) return errors::AppendFinished();
        const std::int64_t n = ++count_;
        const Record& r = auto_inc_ ? table_.Prepare(row, w_->header, scratch_) : row;
        Status s = table_.shape().records->Encode(r, n, rec_.data(), w_->tx->blobs());
        if (s.ok()) s = Place(rec_.data(), n);
        if (!s.ok()) failed_ = s;
        return s;
    }

    std::unique_ptr<RecordEncoder> MakeEncoder() override {
        if (auto_inc_) return nullptr;
        for (const FieldDef& f : w_->header.schema.fields) {
            if (IsBlobType(f.type)) return nullptr;
        }
        return std::make_unique<Encoder>(table_.shape().header, *table_.shape().codec,
                                         table_.shape().records->table());
    }

    Status AddEncoded(const std::uint8_t* records, std::size_t count) override {
        if (!failed_.ok()) return failed_;
        if (done_) return errors::AppendFinished();
        const std::size_t rs = rec_.size();
        const int kb = table_.KeyBytes();
        for (std::size_t i = 0; i < count;) {
            // The longest run from record i that goes at the end in key order (all of them in a
            // table without a key) is copied in as a whole; a record out of order is placed by
            // itself.
            std::size_t j = i;
            if (!keyed_) {
                j = count;
            } else if (w_->editor->CompareWithLast(records + i * rs) > 0) {
                for (++j; j < count; ++j) {
                    const std::uint8_t* r = records + j * rs;
                    if (std::memcmp(r, r - rs, kb) <= 0) break;
                }
            }
            Status s;
            if (j > i) {
                s = w_->editor->AppendRun(records + i * rs, j - i);
                count_ += static_cast<std::int64_t>(j - i);
                i = j;
            } else {
                s = Place(records + i * rs, ++count_);
                ++i;
            }
            if (!s.ok()) {
                failed_ = s;
                return s;
            }
        }
        return Status::Ok();
    }

    Status Commit() override {
        if (!failed_.ok()) return failed_;
        if (done_) return Status::Ok();
        if (Status s = PlaceSetAside(Status::Ok(), 0); !s.ok()) {
            failed_ = s;
            return s;
        }
        Status s = table_.FinishWrite(*w_, false);
        if (!s.ok()) {
            failed_ = s;
            return s;
        }
        done_ = true;
        w_.reset();  // releases the lock
        return Status::Ok();
    }

    std::int64_t count() const override { return count_; }

  private:
    class Encoder final : public RecordEncoder {
      public:
        // Each encoder has a record codec of its own (it keeps scratch space); the text codec
        // is shared.
        Encoder(const TableHeader& header, const TextCodec& codec, const std::string& table)
            : records_(header, codec, table), size_(header.record_size) {}
        std::size_t record_size() const override { return size_; }
        Status Encode(const Record& row, std::uint8_t* out) override {
            return records_.Encode(row, 0, out, nullptr);
        }
        bool EncodeShaped(const Value* const* row, std::uint8_t* out) override {
            return records_.EncodeShaped(row, out);
        }

      private:
        RecordCodec records_;
        std::size_t size_;
    };

    // Puts encoded record `n` of the batch in place: at the end when it comes in key order (or
    // the table has no key), aside until Commit when it does not.
    Status Place(const std::uint8_t* rec, std::int64_t n) {
        if (!keyed_) return w_->editor->Append(rec).status();
        const int c = w_->editor->CompareWithLast(rec);
        if (c > 0) return w_->editor->Append(rec).status();
        // A row set aside earlier may repeat a stored key too: the refusal names the first.
        if (c == 0) return PlaceSetAside(table_.Duplicate(rec, w_->tx->blobs(), n), n);
        spill_bytes_.insert(spill_bytes_.end(), rec, rec + rec_.size());
        spill_rows_.push_back(n);
        return Status::Ok();
    }

    // Puts the rows set aside in place, in key order (a stable sort, so that of two equal keys
    // the first row is stored and the second refused). A repeated key fails the write, yet the
    // rest are still placed, so that the refusal names the first row of the batch that repeats
    // a key, as adding the rows one by one would: `found`, when not ok, is a duplicate already
    // found at row `found_row`. The records placed after a failure go with the failed write.
    Status PlaceSetAside(Status found, std::int64_t found_row) {
        const int kb = table_.KeyBytes();
        const std::size_t rs = rec_.size();
        std::vector<std::uint32_t> order(spill_rows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        const std::uint8_t* base = spill_bytes_.data();
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::memcmp(base + a * rs, base + b * rs, kb) < 0;
        });
        for (std::uint32_t i : order) {
            const std::uint8_t* rec = base + i * rs;
            Result<Bookmark> bm = w_->editor->InsertKeyed(rec);
            if (!bm.ok() && bm.status().code() != Code::kDuplicateKey) return bm.status();
            if (!bm.ok()) {
                if (found.ok() || spill_rows_[i] < found_row) {
                    found = table_.Duplicate(rec, w_->tx->blobs(), spill_rows_[i]);
                    found_row = spill_rows_[i];
                }
            } else if (found.ok()) {
                RETURN_IF_ERROR(w_->tx->FlushNewIfMany(1024));
            }
        }
        spill_bytes_.clear();
        spill_rows_.clear();
        return found;
    }

    TableImpl& table_;
    std::unique_ptr<Write> w_;
    std::vector<std::uint8_t> rec_;
    bool keyed_;
    bool auto_inc_;  // the table has an autoincrement field for Prepare to fill
    Record scratch_;
    std::vector<std::uint8_t> spill_bytes_;  // records that came out of key order, back to back
    std::vector<std::int64_t> spill_rows_;   // their row numbers in the batch
    std::int64_t count_ = 0;
    bool done_ = false;
    Status failed_;
};

}  // namespace

Result<std::unique_ptr<Appender>> TableImpl::BeginAppend() {
    ASSIGN_OR_RETURN(auto w, BeginWrite(true));
    return std::unique_ptr<Appender>(new AppenderImpl(*this, std::move(w)));
}

}  // namespace jet::paradox
