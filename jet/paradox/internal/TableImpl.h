// TableImpl: the table engine behind ParadoxTable.h. Each statement takes the table's lock,
// settles a journal left by a crash and rereads the header (LockAndWrite.cpp); reads and row
// writes are in TableRows.cpp, the batch append in TableAppender.cpp; each write is one
// WriteTransaction.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "base/Env.h"
#include "base/Status.h"
#include "base/TextCodec.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/paradox/internal/BlobFile.h"
#include "jet/paradox/internal/RecordCodec.h"
#include "jet/paradox/internal/TableEditor.h"
#include "jet/paradox/internal/TableFiles.h"
#include "jet/paradox/internal/TableHeader.h"
#include "jet/paradox/internal/TableLock.h"
#include "jet/paradox/internal/WriteTransaction.h"

namespace jet::paradox {

// Runs `look` (a read of the table's files that checks their sizes) again for up to a second
// and a half while it finds them damaged, where the folder is on a network mount: a FUSE client
// keeps a file's attributes for about a second and may report the size a file had before
// another machine grew or cut it. Elsewhere it runs once.
template <typename T, typename F>
base::Result<T> Settled(base::Env* env, const TableFiles& files, F&& look) {
    const int tries = env->LocksMayStayLocal(files.dir) ? 30 : 1;
    for (int i = 1;; ++i) {
        base::Result<T> r = look();
        if (r.ok() || r.status().code() != base::Code::kCorrupt || i >= tries) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The table's header, read from its .DB opened anew (Settled).
base::Result<TableHeader> ReadHeaderSettled(base::Env* env, const TableFiles& files);

// Everything a table needs to turn bytes into rows: its header, text codec and record codec.
struct Shape {
    TableHeader header;
    const base::TextCodec* codec = nullptr;
    std::unique_ptr<RecordCodec> records;

    static base::Result<std::unique_ptr<Shape>> Make(TableHeader h, const std::string& label);
};

// One write in progress: the exclusive lock, the transaction, the working header and editor.
struct Write {
    std::unique_ptr<TableLock> lock;
    std::unique_ptr<WriteTransaction> tx;
    TableHeader header;
    std::unique_ptr<TableEditor> editor;
};

class TableImpl final : public Table {
  public:
    TableImpl(base::Env* env, TableFiles files, Access access, int timeout)
        : env_(env), files_(std::move(files)), access_(access), timeout_(timeout) {}

    base::Result<std::unique_ptr<TableLock>> Lock(base::LockKind kind);
    // Under the exclusive lock: plays back or removes the journal an interrupted write left.
    // When the journal belongs to other files, `stale` receives the error every write gives
    // for as long as it stays.
    base::Status SettleJournal(base::Status* stale);
    // Under a shared lock, for a journal that `why` kept from being played back: ok while the
    // table's files still read as before the interrupted write; otherwise the error naming
    // what must be writable.
    base::Status ReadDespiteJournal(const base::Status& why);
    // Takes the lock, plays back a journal left by a crash, and rereads the header.
    base::Result<std::unique_ptr<TableLock>> Acquire(base::LockKind kind);
    // Starts a write: checks that one is allowed, locks, and loads the block chain.
    base::Result<std::unique_ptr<Write>> BeginWrite(bool load_chain);
    // Commits a write and takes its header as the table's.
    base::Status FinishWrite(Write& w, bool trim);

    const TableSchema& schema() const override { return shape_->header.schema; }
    std::int64_t row_count() const override { return shape_->header.num_records; }

    base::Result<std::unique_ptr<RowCursor>> Scan() override;
    base::Result<std::int64_t> DeleteAll() override;
    base::Result<std::unique_ptr<Appender>> BeginAppend() override;
    base::Result<Bookmark> Insert(const Record& row, Record* stored) override;
    base::Result<Bookmark> Update(Bookmark bookmark, const Record& original,
                                  const Record& row) override;
    base::Status Delete(Bookmark bookmark, const Record& original) override;

    int KeyBytes() const { return shape_->records->key_bytes(); }
    // Fills autoincrement fields that are NULL and keeps the header's counter ahead.
    const Record& Prepare(const Record& row, TableHeader& h, Record& scratch);
    // The duplicate-key error for encoded record `rec` (row_number 0: no row number).
    base::Status Duplicate(const std::uint8_t* rec, BlobFile* blobs, std::int64_t row_number);

    Shape& shape() { return *shape_; }
    const TableFiles& files() const { return files_; }

  private:
    std::string KeyText(const std::uint8_t* rec, BlobFile* blobs);
    // Finds the row read as `original`: at its bookmark, else by its key or its values.
    base::Result<Bookmark> Locate(Write& w, Bookmark bm, const Record& original);

    base::Env* env_;
    TableFiles files_;
    Access access_;
    int timeout_;
    std::unique_ptr<Shape> shape_;
};

}  // namespace jet::paradox
