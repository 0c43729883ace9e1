// WriteTransaction: one atomic change to a table's files (.DB, the .PX of a keyed table, the .MB
// of a table with memo or binary fields). Blocks that exist when it starts are changed in memory
// and written only at Commit, after the journal holding their original bytes is durable; blocks
// and memo values past the old ends of the files are written as the change goes (new blocks
// gathered into writes of up to 1 MiB), and cut off again unless the change commits.
//
// States (state()) and what moves between them:
//
//   kOpen ------------> kGrowing ----------> kJournaled ----------> kCommitted
//     |  first byte past   |   Commit: the     |   every file written,
//     |  an original end   |   journal's       |   the journal removed
//     |                    |   change record   |
//     |                    |   durable         |
//     +--------------------+-------------------+--> kRolledBack  (a failure before the commit
//                                                |                point, or destruction without
//                                                |                Commit, undone in place)
//                                                +--> kBroken     (the undoing failed too)
//
//   kOpen        the files are open and their original sizes known; no byte of them changed.
//   kGrowing     new blocks or memo values have been written past the original ends; nothing
//                before those ends has changed.
//   kJournaled   the journal's change record is durable; the changed blocks, the header and the
//                new .PX are being written in place.
//   kCommitted   the journal is removed: the change is durable. Terminal.
//   kRolledBack  every file is back at its original size and bytes, files the change created
//                are gone, and so is the journal. Terminal.
//   kBroken      undoing failed part-way; the journal left on disk (if any) puts the files back
//                at the next open, and the .DB's tail past its header's block count is cut by
//                the next write. Terminal.
//
// Invariants (asserted in debug builds):
//   1. No byte before an original end of the .DB, .PX or .MB is written outside kJournaled (and
//      the rollback that undoes it).
//   2. Before the first byte is appended to the .MB, a journal whose file record names every
//      file's identity, original size and header is durable; so a crash at any later instant
//      leaves a journal that cuts the appended bytes off again.
//   3. What lies in the .DB past the block count of the header on disk is referenced by
//      nothing until the header is rewritten in kJournaled; a crash in kOpen or kGrowing leaves
//      a tail that the next Begin cuts off.
//   4. The journal is removed only when every file is wholly in its new state and synced
//      (kCommitted) or wholly back in its original state and synced (kRolledBack).
//   5. No journal exists when Begin opens the files: one left by a crash has been played back
//      or refused (Journal::Recover) by the caller, under the exclusive lock.
//   6. No file is removed while this transaction holds it open: the journal is closed before
//      its removal, a .MB the write created before a rollback removes it (a share refuses to
//      remove an open file). Every file it creates is created exclusively, never through a
//      symbolic link planted at its name.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/paradox/internal/BlobFile.h"
#include "jet/paradox/internal/DataBlock.h"
#include "jet/paradox/internal/Journal.h"
#include "jet/paradox/internal/TableHeader.h"

namespace base {
class SyncAhead;
}

namespace jet::paradox {

struct TableFiles;

class WriteTransaction {
  public:
    enum class State : std::uint8_t {
        kOpen,
        kGrowing,
        kJournaled,
        kCommitted,
        kRolledBack,
        kBroken,
    };

    // Opens the table's files for writing. `header` is the header as it is on disk; the caller
    // changes its own copy and hands it to Commit.
    static base::Result<std::unique_ptr<WriteTransaction>> Begin(base::Env* env,
                                                                 const TableFiles& files,
                                                                 const TableHeader& header,
                                                                 bool needs_blobs);
    // Rolls back unless committed.
    ~WriteTransaction();

    // The block, loaded into memory for changing (kept until Commit).
    base::Result<DataBlock*> Modify(std::uint16_t n);
    // Reads a block without keeping it (the pending copy when there is one).
    base::Status Read(std::uint16_t n, DataBlock& out);
    // The first n bytes of a block (its header, and its records if wanted) without keeping it;
    // they stay valid until the next call of this object. Blocks that existed are read from disk
    // up to kRunBytes at a time, so that walking a long chain in file order takes few reads.
    base::Result<const std::uint8_t*> View(std::uint16_t block, std::size_t n);
    // Hands a pending block that lies past the old end of the file over for writing and forgets
    // it, so that a long append keeps only the block it is filling in memory. Blocks handed over
    // one after another in file order are gathered and written together (up to kRunBytes).
    base::Status Flush(std::uint16_t n);
    // Flushes every pending block past the old end once more than `limit` blocks are pending.
    base::Status FlushNewIfMany(std::size_t limit);
    // The memo file (null when the table has no memo or binary field). Values appended to it
    // land past its old end (invariant 2 holds for them).
    BlobFile* blobs() { return blobs_.get(); }
    // Whether block n existed when the transaction began.
    bool existed(std::uint16_t n) const { return header_.BlockOffset(n) < orig_db_size_; }

    // Makes everything durable as one change: `header` is the new header, `px` the new primary
    // index file (empty when the table has none). With `trim`, the files are cut down to what
    // the new header uses once the change is committed. On failure the change is rolled back
    // before Commit returns (kRolledBack, or kBroken when that failed too).
    base::Status Commit(const TableHeader& header, const std::vector<std::uint8_t>* px, bool trim);

    State state() const { return state_; }

    static constexpr std::size_t kRunBytes = std::size_t{1} << 20;
    // Once an append has grown the .DB or the .MB by this much, a helper thread syncs behind it.
    static constexpr std::uint64_t kSyncAheadBytes = std::uint64_t{8} << 20;

  private:
    class GrowthGuard;
    // The helper syncing a file behind its append, once the append is long.
    struct Ahead {
        bool tried = false;
        std::unique_ptr<base::SyncAhead> sync;
    };

    WriteTransaction() = default;
    void Enter(State next);
    void CheckInvariants() const;
    // Called before anything is appended to the .MB: starts the journal (invariant 2).
    base::Status BeforeBlobGrowth();
    base::Result<std::vector<Journal::FileState>> FileStates();
    base::Status Rollback();
    base::Status RollbackSteps();
    // Writes the gathered blocks out (before anything reads them back, and before the commit).
    base::Status WriteRun();
    // Writes the gathered blocks out first when block n is one of them.
    base::Status WriteRunHolding(std::uint16_t n);
    base::Status CommitSteps(const TableHeader& header, const std::vector<std::uint8_t>* px,
                             bool trim);
    // Tells the file's helper that its append has grown by `grown` bytes, starting the helper
    // once that is kSyncAheadBytes; only bytes past the file's old end may have been written.
    void SyncBehind(base::File& file, Ahead& ahead, std::uint64_t grown);
    void StopSyncingBehind();

    base::Env* env_ = nullptr;
    State state_ = State::kOpen;
    std::string dir_, db_name_, px_name_, mb_name_, journal_name_;
    TableHeader header_;  // as on disk when the transaction began
    std::unique_ptr<base::File> db_;
    std::unique_ptr<BlobFile> blobs_;
    base::File* mb_ = nullptr;  // the .MB itself, under the guard that BlobFile writes through
    bool keyed_ = false;        // the .PX is one of the files
    std::uint64_t orig_db_size_ = 0;
    std::uint64_t db_end_ = 0;  // size of the .DB: nothing but WriteRun extends it before Commit
    std::uint64_t orig_px_size_ = Journal::kAbsent;
    std::uint64_t orig_mb_size_ = Journal::kAbsent;
    bool px_written_ = false;  // the new .PX has been (partly) written in place
    std::unique_ptr<Journal> journal_;
    bool journal_tried_ = false;          // a journal of ours may be on disk (complete or not)
    std::vector<Journal::Region> saved_;  // the regions' old bytes, once the change is journaled
    std::map<std::uint16_t, DataBlock> pending_;
    std::vector<std::uint8_t> run_;  // blocks run_first_, run_first_ + 1, ... handed to Flush
    std::uint32_t run_first_ = 0;
    // Disk bytes of the existing blocks ahead_first_, ahead_first_ + 1, ... (read by View;
    // such blocks are written only at Commit, so these bytes stay true until then).
    std::vector<std::uint8_t> ahead_;
    std::uint32_t ahead_first_ = 0;
    std::vector<std::uint8_t> spare_;  // the buffer of the block last handed over, for reuse
    std::vector<std::uint8_t> view_;   // what View read for a block outside ahead_
    Ahead db_ahead_, mb_ahead_;
};

}  // namespace jet::paradox
