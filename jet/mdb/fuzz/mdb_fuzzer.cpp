// libFuzzer target: opens the input as a Jet database file (through an in-memory Env) and reads
// every row of every table. Any crash, leak, hang or sanitizer report is a bug of the reader.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "jet/io/Env.h"
#include "jet/mdb/MdbDatabase.h"

namespace {

// A read-only file over the fuzzer's input.
class InputFile final : public jet::File {
  public:
    // Borrows the input bytes without copying them, so the buffer must outlive this object.
    InputFile(const std::uint8_t* data, std::size_t size)
        : jet::File("fuzz.mdb"), data_(data), size_(size) {}
    // Follows short-read rules: with 100 bytes of input, a read of 4096 at offset 90 succeeds with
    // *got = 10, and one at offset 100 or beyond succeeds with *got = 0. A truncated input thus
    // shows up as missing bytes, not as an I/O error.
    jet::Status ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
        *got = 0;
        // Must come before the subtraction below, which would wrap around for an offset past the
        // end.
        if (offset >= size_) return jet::Status::Ok();
        *got = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        std::memcpy(buf, data_ + offset, *got);
        return jet::Status::Ok();
    }
    jet::Status WriteAt(std::uint64_t, const void*, std::size_t) override { return ReadOnly(); }
    jet::Status Size(std::uint64_t* size) override {
        *size = size_;
        return jet::Status::Ok();
    }
    jet::Status Truncate(std::uint64_t) override { return ReadOnly(); }
    jet::Status Sync() override { return ReadOnly(); }

  private:
    static jet::Status ReadOnly() { return jet::Status(jet::Code::kReadOnly, "read only"); }
    const std::uint8_t* data_;
    std::size_t size_;
};

// An Env that knows the one input file and nothing else.
class InputEnv final : public jet::Env {
  public:
    InputEnv(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // The path is ignored: each read-only open gets a new InputFile over the same bytes, and any
    // other mode is refused.
    jet::Result<std::unique_ptr<jet::File>> Open(const std::string&, jet::OpenMode mode) override {
        if (mode != jet::OpenMode::kRead) return Refused();
        return std::unique_ptr<jet::File>(new InputFile(data_, size_));
    }
    jet::Status Rename(const std::string&, const std::string&) override { return Refused(); }
    jet::Status Remove(const std::string&) override { return Refused(); }
    jet::Status SyncDir(const std::string&) override { return Refused(); }
    // Agrees with Open, which accepts any name.
    bool Exists(const std::string&) override { return true; }
    bool IsDirectory(const std::string&) override { return false; }
    jet::Result<std::vector<std::string>> ListDir(const std::string&) override { return Refused(); }
    jet::Status CreateDir(const std::string&) override { return Refused(); }
    bool CanAccess(const std::string&, bool write) override { return !write; }
    jet::Result<std::unique_ptr<jet::FileLock>> Lock(const std::string&, jet::LockKind,
                                                     int) override {
        return Refused();
    }

  private:
    static jet::Status Refused() { return jet::Status(jet::Code::kReadOnly, "read only"); }
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace

// Walks from the table names to the columns to a full scan. A failed Status is an ordinary outcome
// for malformed input, so it ends the step at hand and the function still returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Declared before db, so it is destroyed after the database that was opened through it.
    InputEnv env(data, size);
    auto db = jet::mdb::Database::Open(&env, "fuzz.mdb");
    if (!db.ok()) return 0;
    auto names = (*db)->TableNames();
    if (!names.ok()) return 0;
    for (const auto& name : *names) {
        auto cols = (*db)->Columns(name);
        // A table with unreadable columns is skipped, so the tables after it still get exercised.
        if (!cols.ok()) continue;
        // Selects each column by its index, so that the scan is asked for the whole row.
        std::vector<int> all;
        for (std::size_t k = 0; k < cols->size(); ++k) all.push_back(static_cast<int>(k));
        auto cursor = (*db)->Scan(name, all);
        if (!cursor.ok()) continue;
        std::vector<jet::Value> row;
        while (true) {
            auto more = (*cursor)->Next(row);
            // A failed read and the end of the rows both finish just this table; the loop goes on
            // with the next one.
            if (!more.ok() || !*more) break;
        }
    }
    return 0;
}
