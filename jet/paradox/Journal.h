// Journal: the rollback journal that makes a write to a table atomic. Before the first byte of
// the table's files is overwritten, the journal holds their original sizes and the original
// bytes of every region that will change; it is synced and its directory entry made durable.
// Deleting it commits the write. Found at the next open, a complete journal is played back
// (regions restored, files cut to their sizes) and removed; an incomplete one (the crash came
// before it was synced, so the files were not yet touched) is simply removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/Foundation.h"

namespace jet::paradox {

class Journal {
  public:
    static constexpr std::uint64_t kAbsent = ~std::uint64_t{0};  // the file did not exist

    struct Region {
        int file = 0;  // index into the file list
        std::uint64_t offset = 0;
        std::string bytes;
    };

    // Files are named relative to `dir`; sizes[i] is the size file i must get back (kAbsent:
    // remove it). Writes, syncs and makes the journal's entry in `dir` durable.
    static Status Write(Env* env, const std::string& dir, const std::string& journal_name,
                        const std::vector<std::string>& files,
                        const std::vector<std::uint64_t>& sizes,
                        const std::vector<Region>& regions);

    // Plays back and removes the journal when it is complete, removes it when it is not.
    // Returns true when the table's files were restored. The caller holds the table exclusively.
    static Result<bool> Recover(Env* env, const std::string& dir, const std::string& journal_name);

    // Removes the journal: the commit point of a write.
    static Status Commit(Env* env, const std::string& dir, const std::string& journal_name);
};

}  // namespace jet::paradox
