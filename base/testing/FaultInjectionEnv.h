// FaultInjectionEnv: an Env for tests that wraps another one to make chosen calls fail and to
// forget, on demand, everything that was not made durable, the way a crash or a power loss
// would. Every call that returns a Status is counted (Env and File calls alike); call number N
// can be made to fail once, or from then on (as if the process had died there). A failing write
// stores the first half of its bytes first, as a torn write would. The disk can also be made to
// fill up at call N: from then on every write that would make a file longer fails with kDiskFull
// (after storing the first half of its bytes, as a write that ran out of space part-way does),
// while everything else, overwriting bytes a file already has included, goes on working.
//
// Durability model: a file's content is durable as of its last File::Sync; a directory entry
// (creation, rename, removal) as of the last SyncDir of its folder. Files that existed before
// the wrapper first saw them count as durable as they were.
//
// A folder made with CreateDirExclusive (a table's marker, which says who writes and holds no
// data) counts as one call; the calls on what is inside it, its renaming and its removal, are
// neither counted nor failed, and DropUnsyncedData leaves it as it is. Its own crash states are the
// subject of tests of their own. Calls may come from several threads
// at once (a copy reads its source on several); they are counted in the order they take the
// wrapper's lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Env.h"

namespace base {

class FaultInjectionEnv final : public Env {
  public:
    explicit FaultInjectionEnv(Env* base) : base_(base) {}

    // Fails call number n (1-based) with `code`; with `persistent`, every later call too.
    void FailAt(std::int64_t n, bool persistent, Code code = Code::kIoError);
    // Fills the disk at call number n (1-based): see above.
    void FillDiskAt(std::int64_t n);
    void ClearFault() {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        fail_at_ = 0;
        full_at_ = 0;
    }
    // Calls counted so far; and whether the chosen call was reached.
    std::int64_t calls() const {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        return calls_;
    }
    bool fault_hit() const {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        return fault_hit_;
    }
    // File::Sync calls that reached the disk model so far (from any thread).
    std::int64_t syncs() const {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        return syncs_;
    }
    void ResetCount() {
        std::lock_guard<std::recursive_mutex> lock(mu_);
        calls_ = 0;
        fault_hit_ = false;
    }
    // Puts every file the wrapper saw back into its durable state (all File objects must be
    // closed first).
    Status DropUnsyncedData();

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
    Status Rename(const std::string& from, const std::string& to) override;
    Status Remove(const std::string& path) override;
    Status SyncDir(const std::string& dir) override;
    bool Exists(const std::string& path) override { return base_->Exists(path); }
    bool IsDirectory(const std::string& path) override { return base_->IsDirectory(path); }
    Result<FileInfo> Stat(const std::string& path) override;
    Result<std::string> RealPath(const std::string& path) override;
    Result<std::vector<std::string>> ListDir(const std::string& dir) override;
    Status CreateDir(const std::string& dir) override;
    Status CreateDirExclusive(const std::string& dir, const FileInfo* like) override;
    Status RemoveDir(const std::string& dir) override;
    bool LocksMayStayLocal(const std::string& dir) override {
        return base_->LocksMayStayLocal(dir);
    }
    bool CanAccess(const std::string& path, bool write) override {
        return base_->CanAccess(path, write);
    }

    // Used by the wrapped files.
    Status Tick(const std::string& what, const std::string& path);
    // Counts a write of the file at `path` that would end at `end` (its size now `size`); the
    // failure of a full disk when it would grow a file after the disk filled.
    Status TickWrite(const std::string& path, std::uint64_t size, std::uint64_t end);
    Status SyncFile(int node);
    int NodeOf(const std::string& path);

  private:
    struct Node {
        std::string durable;  // content as of the last sync
    };
    bool InNewDir(const std::string& path) const;
    // Starts tracking a path that exists on disk (its current content counts as durable).
    void Adopt(const std::string& path);

    Env* base_;
    mutable std::recursive_mutex mu_;  // guards everything below
    std::int64_t calls_ = 0;
    std::int64_t fail_at_ = 0;
    bool persistent_ = false;
    bool fault_hit_ = false;
    std::int64_t syncs_ = 0;
    std::int64_t full_at_ = 0;
    Code code_ = Code::kIoError;
    int next_node_ = 1;
    std::map<int, Node> nodes_;
    std::map<std::string, int> live_;                    // path -> node now
    std::map<std::string, std::optional<int>> durable_;  // path -> node after a crash
    std::vector<std::string> new_dirs_;                  // folders made by CreateDirExclusive
};

}  // namespace base
