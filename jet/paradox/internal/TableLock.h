// TableLock: what one statement holds of a table while it runs: shared for reading, exclusive
// for writing, against every other statement of this process, of other processes and of other
// machines that reach the folder. The protocol, its reasons and what it cannot see are in
// FORMAT.md ("Locking"); the invariants it enforces:
//
//   L1. The lock is a byte-range lock on the .DB itself, one byte at kLockOffset (2^62), far
//       past any byte a table can hold (its files stay under 4 GiB), so that a client whose
//       byte-range locks are mandatory (as Windows clients of a share have them) still reads
//       and writes the data; shared for reading on a descriptor opened read-only, exclusive
//       for writing on one opened for writing. There is no lock file: nothing in the folder
//       can be deleted, planted or given the wrong permissions to undo it.
//   L2. After locking, the path must still name the locked file; a .DB replaced meanwhile is
//       locked again.
//   L3. An exclusive lock also holds the table's marker (TableMarker.h) for its whole life, so
//       that writers whose byte-range locks do not reach each other (other machines on a
//       share, other mounts) exclude each other too. The marker is taken after the byte-range
//       lock and given back before it.
//   L4. A shared lock holds the marker as well where the folder's byte-range locks may stay
//       local (Env::LocksMayStayLocal: network and FUSE filesystems), and the folder can be
//       written. Elsewhere it only waits while someone else holds the marker, and remembers
//       the .DB's size and modification time: CheckUnchanged, called when the reading is done,
//       reports a writer its lock could not see (another machine writing through a share
//       onto this disk) rather than rows read across its change.
//   L5. The descriptor holding the lock is used for nothing else: the data is read and written
//       through files opened after the lock is taken (a client of a share may keep reading
//       stale bytes through a descriptor it opened before another machine wrote).
//   L6. Everything is given back when the TableLock is destroyed: the marker first (closed
//       files only are removed), then the descriptor, which drops the byte-range lock.
#pragma once

#include <cstdint>
#include <memory>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/paradox/internal/TableFiles.h"
#include "jet/paradox/internal/TableMarker.h"

namespace jet::paradox {

class TableLock {
  public:
    static constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

    // Locks the table of `files` (its .DB must exist), waiting up to timeout_ms in all.
    // kInUse with the table's message when someone else holds it then; kReadOnly when an
    // exclusive lock is asked of a .DB that cannot be opened for writing; the folder's own
    // refusal when the marker cannot be made.
    static base::Result<std::unique_ptr<TableLock>> Take(base::Env* env, const TableFiles& files,
                                                         base::LockKind kind, int timeout_ms);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

    base::LockKind kind() const { return kind_; }
    // The .DB as it was when the lock was taken (its permissions are what the files the
    // engine makes beside it take).
    const base::FileInfo& db_info() const { return info_; }

    // L4: ok unless the .DB changed since Take while this shared lock could not keep writers
    // out (kInUse then, naming the table).
    base::Status CheckUnchanged();

    // Closes the .DB, dropping the byte-range lock, and keeps the marker: for a DROP, which can
    // remove the .DB only once no descriptor of it is open (a share refuses to remove an open
    // file).
    void CloseTable();

  private:
    TableLock() = default;

    base::Env* env_ = nullptr;
    base::LockKind kind_ = base::LockKind::kShared;
    std::string label_, db_path_;
    std::unique_ptr<base::File> db_;  // holds the byte-range lock (L1, L5)
    std::unique_ptr<TableMarker> marker_;
    base::FileInfo info_;
};

}  // namespace jet::paradox
