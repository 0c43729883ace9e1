// TableMarker: the folder NAME.DB.j2p-marker that stands beside a table while a writer (or, on
// a network filesystem, a reader) has it, so that programs whose byte-range locks do not reach
// each other still exclude each other: PCs that reach one share through FUSE mounts (smbnetfs,
// the desktop's file manager), kernel SMB mounts with nobrl, NFS without a lock manager. It is
// made with mkdir, the one creation that stays exclusive between two clients of a share racing
// for a name (an exclusive create of a file does not: both clients may win). The file `owner`
// inside, written once the folder is made (as `owner.new`, then renamed, so that it is never
// seen half written), says who holds it, as text:
//
//   j2p-marker 1
//   host <host name>
//   machine <machine id, or empty>
//   boot <boot id, or empty>
//   pid <process id>
//   start <the process's start, in clock ticks since boot>
//   since <local time it was taken, YYYY-MM-DD HH:MM:SS +ZZZZ>
//
// Who holds a marker (Look):
//   kNone       there is none.
//   kGone       it was left by a process of this machine that no longer runs (another boot, no
//               such process, a process of that id started later, or this very process, which
//               knows its own markers).
//   kUnowned    a folder without an owner file: its maker is between the mkdir and the rename
//               (microseconds), or died there, or lost the file to a power loss.
//   kLive       a process of this machine that runs (this one included, for a marker it holds).
//   kElsewhere  another machine (nothing here can tell whether it still runs), or an owner file
//               that cannot be read or understood.
//
// Invariants:
//   M1. A marker is made only by CreateDirExclusive; its owner file is written after that and
//       given the .DB's permissions and group, so that everyone who may write the table may
//       also clear the marker.
//   M2. Only Take clears a marker. A kGone one only from inside the folder `clearing` made in
//       it (CreateDirExclusive) and only while it still shows the holder judged gone, so that
//       two processes of one machine (on two mounts, whose byte-range locks do not meet) that
//       both saw the old marker cannot both clear it, one removing the new marker the other has
//       just made. A kUnowned one once it has stayed so for kUnownedGrace, by removing the
//       draft owner file, then the folder only if empty: a maker still in between then fails
//       to name its owner file and starts again, or got it named first and keeps the marker. A
//       `clearing` folder older than kClearingSeconds was left by a clearer that died (clearing
//       takes microseconds) and is removed.
//   M3. The marker is released by its holder when the write ends (owner file closed first):
//       renamed to NAME.DB.j2p-marker.gone-SECONDS-PID-START-N, then emptied and removed
//       there, so that no PC looking up the marker's names meets one being removed (a share
//       client gives its connection up on that). Removing a folder only works when it is
//       empty, so a folder that someone entered meanwhile stays. A cleared kGone marker goes the
//       same way.
//   M4. A released marker left by a release that failed or crashed half way is removed by the
//       next holder of the marker (in Take, from the names TableFiles listed): at once when this
//       process released it and is not removing it now, otherwise once its SECONDS are
//       kClearingSeconds old, so that nobody removes names its releaser is still removing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/paradox/internal/TableFiles.h"

namespace jet::paradox {

class TableMarker {
  public:
    using Deadline = std::chrono::steady_clock::time_point;
    static constexpr int kClearingSeconds = 10;
    // How long Take sees a marker stay kUnowned before clearing it: far longer than its maker
    // takes to name the owner file, even over a slow share (three round trips).
    static constexpr std::chrono::milliseconds kUnownedGrace{500};

    enum class Holder : std::uint8_t { kNone, kGone, kUnowned, kLive, kElsewhere };
    struct Owner {
        std::string host, machine, boot, start, since;
        std::int64_t pid = 0;
    };
    struct Seen {
        Holder holder = Holder::kNone;
        Owner owner;
        bool readable = false;    // the owner file was read and understood
        bool not_marker = false;  // something else has the name: a file, a link, a pipe
        std::uint64_t inode = 0;  // of the marker folder
    };

    // Who holds the marker of `files` now. With `name_taken` (the name was just refused to a
    // mkdir), a symbolic link there that leads nowhere is told from no marker at all.
    static base::Result<Seen> Look(base::Env* env, const TableFiles& files, bool name_taken);

    // Makes the marker, waiting until `deadline` while someone holds it and clearing one left
    // behind (M2), then removes released markers left behind (M4). `like` is the .DB's
    // information, whose permissions the marker takes (null: the folder's defaults).
    // kInUse when the time is up (InUse's message); kIoError naming the path when something
    // that is not a marker has its name; what the folder refuses otherwise, in its own words
    // (a folder that cannot be written).
    static base::Result<std::unique_ptr<TableMarker>> Take(base::Env* env, const TableFiles& files,
                                                           const base::FileInfo* like,
                                                           Deadline deadline);
    // Releases the marker (M3).
    ~TableMarker();
    TableMarker(const TableMarker&) = delete;
    TableMarker& operator=(const TableMarker&) = delete;

    // The refusal for a table whose marker someone holds, as Look saw it: the table's in-use
    // message for this machine; the host, process and time, and how to clear a marker a crash
    // left, for another.
    static base::Status InUse(const TableFiles& files, const Seen& seen);

  private:
    TableMarker(base::Env* env, std::string path, base::FileId id)
        : env_(env), path_(std::move(path)), id_(id) {}

    base::Env* env_;
    std::string path_;  // the marker folder
    base::FileId id_;   // of its owner file, as this process knows its own markers by
};

}  // namespace jet::paradox
