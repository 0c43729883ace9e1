// libFuzzer target: opens the input as a Jet database file (through an in-memory Env) and reads
// every row of every table, once in one scan (a few rows a call) and once in pieces of one page
// (row by row). Any crash, leak, hang or sanitizer report is a bug of the reader, and so is a
// difference between the two reads: the pieces must give the same rows and fail wherever the
// whole scan fails.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "jet/mdb/MdbDatabase.h"

namespace {

// A read-only file over the fuzzer's input.
class InputFile final : public base::File {
  public:
    InputFile(const std::uint8_t* data, std::size_t size)
        : base::File("fuzz.mdb"), data_(data), size_(size) {}
    base::Status ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
        *got = 0;
        if (offset >= size_) return base::Status::Ok();
        *got = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        std::memcpy(buf, data_ + offset, *got);
        return base::Status::Ok();
    }
    base::Status WriteAt(std::uint64_t, const void*, std::size_t) override { return ReadOnly(); }
    base::Status Size(std::uint64_t* size) override {
        *size = size_;
        return base::Status::Ok();
    }
    base::Status Truncate(std::uint64_t) override { return ReadOnly(); }
    base::Status Sync() override { return ReadOnly(); }

  private:
    static base::Status ReadOnly() { return base::Status(base::Code::kReadOnly, "read only"); }
    const std::uint8_t* data_;
    std::size_t size_;
};

// An Env that knows the one input file and nothing else.
class InputEnv final : public base::Env {
  public:
    InputEnv(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    base::Result<std::unique_ptr<base::File>> Open(const std::string&,
                                                   base::OpenMode mode) override {
        if (mode != base::OpenMode::kRead) return Refused();
        return std::unique_ptr<base::File>(new InputFile(data_, size_));
    }
    base::Status Rename(const std::string&, const std::string&) override { return Refused(); }
    base::Status Remove(const std::string&) override { return Refused(); }
    base::Status SyncDir(const std::string&) override { return Refused(); }
    bool Exists(const std::string&) override { return true; }
    bool IsDirectory(const std::string&) override { return false; }
    base::Result<base::FileInfo> Stat(const std::string&) override {
        base::FileInfo info;
        info.size = size_;
        return info;
    }
    base::Result<std::string> RealPath(const std::string& path) override { return path; }
    base::Result<std::vector<std::string>> ListDir(const std::string&) override {
        return Refused();
    }
    base::Status CreateDir(const std::string&) override { return Refused(); }
    bool CanAccess(const std::string&, bool write) override { return !write; }

  private:
    static base::Status Refused() { return base::Status(base::Code::kReadOnly, "read only"); }
    const std::uint8_t* data_;
    std::size_t size_;
};

// The rows of a scan in pieces, read one piece after the other, as one stream.
class PieceReader {
  public:
    explicit PieceReader(const jet::mdb::PiecedScan& scan) : scan_(scan) {}
    base::Result<bool> Next(std::vector<base::Value>& row) {
        while (true) {
            if (!cursor_) {
                if (next_ >= scan_.piece_count()) {
                    RETURN_IF_ERROR(scan_.CheckRowCount(rows_));
                    return false;
                }
                ASSIGN_OR_RETURN(cursor_, scan_.OpenPiece(next_++));
            }
            ASSIGN_OR_RETURN(bool more, cursor_->Next(row));
            if (more) {
                ++rows_;
                return true;
            }
            cursor_.reset();
        }
    }

  private:
    const jet::mdb::PiecedScan& scan_;
    std::unique_ptr<jet::mdb::RowCursor> cursor_;
    std::size_t next_ = 0;
    std::uint64_t rows_ = 0;
};

// The rows of a whole scan, taken from the cursor a few at a time, handed out one by one.
class BatchReader {
  public:
    explicit BatchReader(jet::mdb::RowCursor& cursor) : cursor_(cursor), rows_(3) {}
    base::Result<bool> Next(std::vector<base::Value>& row) {
        if (at_ == count_) {
            if (!failure_.ok()) return failure_;
            if (ended_) return false;
            at_ = 0;
            failure_ = cursor_.NextRows(rows_, count_);
            ended_ = failure_.ok() && count_ < rows_.size();
            return Next(row);
        }
        row = rows_[at_++];
        return true;
    }

  private:
    jet::mdb::RowCursor& cursor_;
    std::vector<std::vector<base::Value>> rows_;
    std::size_t count_ = 0;
    std::size_t at_ = 0;
    bool ended_ = false;
    base::Status failure_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputEnv env(data, size);
    auto db = jet::mdb::Database::Open(&env, "fuzz.mdb");
    if (!db.ok()) return 0;
    auto names = (*db)->TableNames();
    if (!names.ok()) return 0;
    for (const auto& name : *names) {
        auto cols = (*db)->Columns(name);
        if (!cols.ok()) continue;
        std::vector<int> all;
        for (std::size_t k = 0; k < cols->size(); ++k) all.push_back(static_cast<int>(k));
        auto cursor = (*db)->Scan(name, all);
        auto pieces = (*db)->ScanInPieces(name, all, 1);
        if (cursor.ok() != pieces.ok()) __builtin_trap();
        if (!cursor.ok()) continue;
        // The scan is read a few rows a call, the pieces row by row.
        BatchReader in_batches(**cursor);
        PieceReader in_pieces(**pieces);
        std::vector<base::Value> row, piece_row;
        while (true) {
            auto more = in_batches.Next(row);
            if (!more.ok()) {
                // The pieces must fail too, after at most the rows that the scan counts too many.
                while (true) {
                    auto also = in_pieces.Next(piece_row);
                    if (!also.ok()) break;
                    if (!*also) __builtin_trap();
                }
                break;
            }
            auto also = in_pieces.Next(piece_row);
            if (!also.ok() || *also != *more) __builtin_trap();
            if (!*more) break;
            if (!(row == piece_row)) __builtin_trap();
        }
    }
    return 0;
}
