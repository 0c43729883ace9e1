// Journal: the rollback journal that makes a write to a table atomic, and that knows which files
// it belongs to.
//
// A journal is a file beside the table holding up to two records, each checked by its own hash:
//  - the file record: for each of the table's files the write may change, its name, the size it
//    had when the write began (or that the write creates it), its identity (inode) and a hash of
//    its header. It is made durable before any file grows, so that a crash at any later instant
//    leaves a journal that can cut what was appended.
//  - the change record: the sizes the files have while the change is written, and for every
//    region that will be overwritten in place its original bytes and a hash of each 512-byte
//    piece of its new bytes. It is made durable before the first byte is overwritten.
// Removing the journal commits the write. The journal takes the .DB's permissions and group, so
// that whoever may write the table may also play it back.
//
// Found at the next open, the journal is played back only onto the files it was written for:
// each file must still be the same file (inode), have one of the sizes the write could have left,
// and hold in every region either its original or its new bytes, piece by piece (so that a write
// torn by a power loss still counts as ours); a file the change never touches must have kept its
// header. Files that pass are restored (regions written back, files cut to their sizes, files
// the write created removed) and the journal removed; every file to be changed is opened for
// writing before the first is changed, so that a file this user cannot write stops the playback
// before it begins, naming the file. A journal that does not belong to the
// files there now is neither applied nor removed: the caller reports it, and the table must not
// be written until the user has dealt with it. A journal whose file record is incomplete never
// took effect (nothing had been appended yet) and is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"

namespace jet::paradox {

class Journal {
  public:
    static constexpr std::uint64_t kAbsent = ~std::uint64_t{0};  // the file did not exist

    // One file the write may change, as it is when the file record is written.
    struct FileState {
        std::string name;                // inside the folder
        std::uint64_t size = kAbsent;    // when the write began; kAbsent: the write creates it
        base::FileId id;                 // of the file the write opened; unknown when absent
        std::uint32_t header_bytes = 0;  // how many leading bytes `header_hash` covers
        std::uint64_t header_hash = 0;
    };

    // One region of file `file` (an index into the file list) about to be overwritten.
    struct Region {
        int file = 0;
        std::uint64_t offset = 0;
        std::string old_bytes;
        const std::uint8_t* new_bytes = nullptr;  // what will be written (only while writing)
        std::size_t new_size = 0;
    };

    // Creates the journal `dir/name` holding the file record and makes it and its folder entry
    // durable.
    static base::Result<std::unique_ptr<Journal>> Start(base::Env* env, const std::string& dir,
                                                        const std::string& name,
                                                        std::vector<FileState> files);
    // As Start, with the change record as well, in one write (for a write that grew no file
    // before its commit).
    static base::Result<std::unique_ptr<Journal>> StartSealed(
        base::Env* env, const std::string& dir, const std::string& name,
        std::vector<FileState> files, const std::vector<std::uint64_t>& live,
        const std::vector<Region>& regions);
    // Appends the change record (live[i]: the size of file i while the change is written) and
    // makes it durable.
    base::Status Seal(const std::vector<std::uint64_t>& live, const std::vector<Region>& regions);

    // Whether journal `name` is in `dir`, by opening it when it seems to be: a share client may
    // still show, for a moment, a file that another PC has removed (its attributes cache), and
    // an open asks the server.
    static bool There(base::Env* env, const std::string& dir, const std::string& name);

    // Removes the journal and makes the removal durable: the commit point of a write, or the
    // end of its rollback.
    static base::Status Remove(base::Env* env, const std::string& dir, const std::string& name);

    enum class Outcome : std::uint8_t {
        kNone,       // there is no journal
        kDiscarded,  // it never took effect and was removed
        kRestored,   // the files are back as they were before the write, the journal removed
        kForeign,    // it does not belong to the files there now: nothing applied, nothing removed
    };
    struct Recovery {
        Outcome outcome = Outcome::kNone;
        std::string why;  // for kForeign: which file differs and how (Japanese, for a message)
    };
    // Plays back or removes a journal left by an interrupted write, as described above. The
    // caller holds the table exclusively.
    static base::Result<Recovery> Recover(base::Env* env, const std::string& dir,
                                          const std::string& name);

    // Without changing anything (for a reader that cannot play the journal back): whether the
    // table's files read as they did before the interrupted write, i.e. no byte a reader sees
    // has changed yet. True as well when there is no journal, when it never took effect, and
    // when it belongs to other files (which are read as they are).
    static base::Result<bool> LeftAsBefore(base::Env* env, const std::string& dir,
                                           const std::string& name);

    // The hash the journal uses (FNV-1a, 64 bits).
    static std::uint64_t Hash(const std::uint8_t* p, std::size_t n);

  private:
    Journal(base::Env* env, std::string dir, std::unique_ptr<base::File> file, std::uint64_t size,
            std::size_t files)
        : env_(env), dir_(std::move(dir)), file_(std::move(file)), size_(size), files_(files) {}
    static base::Result<std::unique_ptr<Journal>> Create(base::Env* env, const std::string& dir,
                                                         const std::string& name,
                                                         const std::string& bytes,
                                                         const std::string& db_name,
                                                         std::size_t files);

    base::Env* env_;
    std::string dir_;
    std::unique_ptr<base::File> file_;
    std::uint64_t size_;  // bytes written so far
    std::size_t files_;   // entries of the file record
};

}  // namespace jet::paradox
