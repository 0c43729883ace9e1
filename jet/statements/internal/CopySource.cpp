// The copy's sources: a Jet table's pieces, a row source, and the rows of VALUES.
#include "jet/statements/internal/CopySource.h"

namespace jet {
using base::Result;
using base::Status;
using base::Value;
using provider::Row;

namespace {

class PieceCursor final : public BatchCursor {
  public:
    explicit PieceCursor(std::unique_ptr<mdb::RowCursor> cursor) : cursor_(std::move(cursor)) {}
    Status NextRows(std::span<Row> rows, std::size_t& n) override {
        return cursor_->NextRows(rows, n);
    }

  private:
    std::unique_ptr<mdb::RowCursor> cursor_;
};

class PiecesSource final : public CopySource {
  public:
    explicit PiecesSource(std::unique_ptr<mdb::PiecedScan> scan) : scan_(std::move(scan)) {}
    std::size_t piece_count() const override { return scan_->piece_count(); }
    bool parallel() const override { return true; }
    Result<std::unique_ptr<BatchCursor>> OpenPiece(std::size_t k) override {
        ASSIGN_OR_RETURN(std::unique_ptr<mdb::RowCursor> cursor, scan_->OpenPiece(k));
        return std::unique_ptr<BatchCursor>(new PieceCursor(std::move(cursor)));
    }
    Status Finish(std::uint64_t rows) override { return scan_->CheckRowCount(rows); }

  private:
    std::unique_ptr<mdb::PiecedScan> scan_;
};

// A source read as a whole: its one piece's cursor is the source itself.
class StreamSource : public CopySource, public BatchCursor {
  public:
    std::size_t piece_count() const override { return 1; }
    bool parallel() const override { return false; }
    Result<std::unique_ptr<BatchCursor>> OpenPiece(std::size_t) override {
        // Not owned: the piece reads this source, which outlives it.
        struct Borrowed final : BatchCursor {
            explicit Borrowed(BatchCursor& c) : c(c) {}
            Status NextRows(std::span<Row> rows, std::size_t& n) override {
                return c.NextRows(rows, n);
            }
            BatchCursor& c;
        };
        return std::unique_ptr<BatchCursor>(new Borrowed(*this));
    }
    // The source checks its own end.
    Status Finish(std::uint64_t) override { return Status::Ok(); }
};

class RowsSource final : public StreamSource {
  public:
    explicit RowsSource(std::unique_ptr<RowSource> source) : source_(std::move(source)) {}
    Status NextRows(std::span<Row> rows, std::size_t& n) override {
        bookmarks_.resize(rows.size());
        return source_->NextRows(rows, bookmarks_, n);
    }

  private:
    std::unique_ptr<RowSource> source_;
    std::vector<provider::Bookmark> bookmarks_;  // asked for by the source, not needed by the copy
};

class ValuesSource final : public StreamSource {
  public:
    ValuesSource(const std::vector<std::vector<sql::Operand>>& values,
                 const std::vector<Value>& parameters)
        : values_(values), parameters_(parameters) {}
    Status NextRows(std::span<Row> rows, std::size_t& n) override {
        for (n = 0; n < rows.size() && next_ < values_.size(); ++n) {
            Row& row = rows[n];
            row.clear();
            for (const sql::Operand& o : values_[next_]) {
                row.push_back(o.parameter >= 0 ? parameters_[static_cast<std::size_t>(o.parameter)]
                                               : o.literal);
            }
            ++next_;
        }
        return Status::Ok();
    }

  private:
    const std::vector<std::vector<sql::Operand>>& values_;
    const std::vector<Value>& parameters_;
    std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<CopySource> CopySourceOfPieces(std::unique_ptr<mdb::PiecedScan> scan) {
    return std::make_unique<PiecesSource>(std::move(scan));
}

std::unique_ptr<CopySource> CopySourceOfRows(std::unique_ptr<RowSource> source) {
    return std::make_unique<RowsSource>(std::move(source));
}

std::unique_ptr<CopySource> CopySourceOfValues(const std::vector<std::vector<sql::Operand>>& values,
                                               const std::vector<Value>& parameters) {
    return std::make_unique<ValuesSource>(values, parameters);
}

}  // namespace jet
