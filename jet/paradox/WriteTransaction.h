// WriteTransaction: one atomic change to a table's files. Blocks that exist when it starts are
// changed in memory and written only at Commit, after the journal holding their original bytes
// is durable; blocks and blobs past the old end of the files are written as the change goes (new
// blocks gathered into writes of up to 1 MiB), before the journal exists (a rollback cuts them
// off). Destroyed without Commit, the transaction leaves the files as they were (what was
// written past the old ends is cut off or left unreferenced).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/Foundation.h"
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
    // Reads the first n bytes of a block (header and first record) without keeping it. Blocks
    // that existed are read from disk up to kRunBytes at a time, so that walking a long chain
    // in file order takes few reads.
    Status ReadPrefix(std::uint16_t block, std::size_t n, std::uint8_t* out);
    // Hands a pending block that lies past the old end of the file over for writing and forgets
    // it, so that a long append keeps only the block it is filling in memory. Blocks handed over
    // one after another in file order are gathered and written together (up to kRunBytes).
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

    static constexpr std::size_t kRunBytes = std::size_t{1} << 20;

  private:
    WriteTransaction() = default;
    Status Rollback();
    // Writes the gathered blocks out (before anything reads them back, and before the commit).
    Status WriteRun();
    // Writes the gathered blocks out first when block n is one of them.
    Status WriteRunHolding(std::uint16_t n);
    Status CommitSteps(const TableHeader& header, const std::vector<std::uint8_t>* px, bool trim);

    Env* env_ = nullptr;
    std::string dir_, db_name_, px_name_, mb_name_, journal_name_;
    TableHeader header_;  // as on disk when the transaction began
    std::unique_ptr<File> db_;
    std::unique_ptr<BlobFile> blobs_;
    std::uint64_t orig_db_size_ = 0;
    std::uint64_t db_end_ = 0;  // size of the .DB: nothing but WriteRun extends it before Commit
    std::uint64_t orig_px_size_ = Journal::kAbsent;
    std::uint64_t orig_mb_size_ = Journal::kAbsent;
    std::map<std::uint16_t, DataBlock> pending_;
    std::vector<std::uint8_t> run_;  // blocks run_first_, run_first_ + 1, ... handed to Flush
    std::uint32_t run_first_ = 0;
    // Disk bytes of the existing blocks ahead_first_, ahead_first_ + 1, ... (read by ReadPrefix;
    // such blocks are written only at Commit, so these bytes stay true until then).
    std::vector<std::uint8_t> ahead_;
    std::uint32_t ahead_first_ = 0;
    std::vector<std::uint8_t> spare_;  // the buffer of the block last handed over, for reuse
    bool ready_ = false;               // every original size is known
    bool committed_ = false;
    bool journal_written_ = false;
};

}  // namespace jet::paradox
