// WriteTransaction: one atomic change to a table's files. Blocks that exist when it starts are
// changed in memory and written only at Commit, after the journal holding their original bytes
// is durable; blocks and blobs past the old end of the files are written straight away (a
// rollback cuts them off). Destroyed without Commit, the transaction leaves the files as they
// were (what was written past the old ends is cut off or left unreferenced).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jet/base/Status.h"
#include "jet/io/Env.h"
#include "jet/paradox/BlobFile.h"
#include "jet/paradox/DataBlock.h"
#include "jet/paradox/Journal.h"
#include "jet/paradox/TableHeader.h"

namespace jet::paradox {

struct TableFiles;

class WriteTransaction {
  public:
    // Opens the table's files for writing. `header` is the header as it is on disk; the caller
    // changes its own copy and hands it to Commit.
    static Result<std::unique_ptr<WriteTransaction>> Begin(Env* env, const TableFiles& files,
                                                           const TableHeader& header,
                                                           bool needs_blobs);
    ~WriteTransaction();

    // The block, loaded into memory for changing (kept until Commit).
    Result<DataBlock*> Modify(std::uint16_t n);
    // Reads a block without keeping it (the pending copy when there is one).
    Status Read(std::uint16_t n, DataBlock& out);
    // Reads the first n bytes of a block (header and first record) without keeping it.
    Status ReadPrefix(std::uint16_t block, std::size_t n, std::uint8_t* out);
    // Writes a pending block that lies past the old end of the file out now and forgets it,
    // so that a long append keeps only the block it is filling in memory.
    Status Flush(std::uint16_t n);
    // Flushes every pending block past the old end once more than `limit` blocks are pending.
    Status FlushNewIfMany(std::size_t limit);
    BlobFile* blobs() { return blobs_.get(); }
    // Whether block n existed when the transaction began.
    bool existed(std::uint16_t n) const { return header_.BlockOffset(n) < orig_db_size_; }

    // Makes everything durable as one change: `header` is the new header, `px` the new primary
    // index file (empty when the table has none). With `trim`, the files are cut down to what
    // the new header uses once the change is committed.
    Status Commit(const TableHeader& header, const std::vector<std::uint8_t>* px, bool trim);

  private:
    WriteTransaction() = default;
    Status Rollback();
    Status CommitSteps(const TableHeader& header, const std::vector<std::uint8_t>* px, bool trim);

    Env* env_ = nullptr;
    std::string dir_, db_name_, px_name_, mb_name_, journal_name_;
    TableHeader header_;  // as on disk when the transaction began
    std::unique_ptr<File> db_;
    std::unique_ptr<BlobFile> blobs_;
    std::uint64_t orig_db_size_ = 0;
    std::uint64_t orig_px_size_ = Journal::kAbsent;
    std::uint64_t orig_mb_size_ = Journal::kAbsent;
    std::map<std::uint16_t, DataBlock> pending_;
    bool ready_ = false;  // every original size is known
    bool committed_ = false;
    bool journal_written_ = false;
};

}  // namespace jet::paradox
