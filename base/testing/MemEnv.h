// MemEnv: an Env that keeps its files and folders in memory, for tests and fuzz targets that
// need the engine's whole file protocol (creation, positional reads and writes, truncation,
// renames, removal, folder listings, locks, syncs) without touching the disk.
//
// It behaves like the POSIX environment where the engine can tell: a file removed or replaced
// while open stays readable through its open handles; a rename replaces its target in one step;
// a file can only be made in a folder that exists; Open refuses anything but a regular file (see
// MakeSpecial); byte-range locks conflict between any two open files, as open-file-description
// locks do. Paths are taken relative to "/" unless absolute; "." and ".." are resolved. There are
// no permissions, links or durability to lose: every write is durable at once, and syncs are
// only counted.
//
// Thread-safe: any call may come from any thread, on the Env or on its files; one mutex orders
// them all. The Env must outlive every file and lock it hands out.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Env.h"

namespace base {

class MemEnv final : public Env {
  public:
    MemEnv();
    ~MemEnv() override;
    MemEnv(const MemEnv&) = delete;
    MemEnv& operator=(const MemEnv&) = delete;

    // Puts a node of another kind (a named pipe, a device, a socket) at `path`, in a folder
    // that exists; Open refuses it as it would on disk.
    Status MakeSpecial(const std::string& path, FileType type);
    // Files may grow to at most this many bytes; a write past it fails with kDiskFull, as on a
    // full disk (no limit unless set).
    void SetMaxFileSize(std::uint64_t bytes);
    // File::Sync and SyncDir calls so far.
    std::int64_t syncs() const;

    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
    Status Rename(const std::string& from, const std::string& to) override;
    Status Remove(const std::string& path) override;
    Status SyncDir(const std::string& dir) override;
    bool Exists(const std::string& path) override;
    bool IsDirectory(const std::string& path) override;
    Result<FileInfo> Stat(const std::string& path) override;
    Result<std::string> RealPath(const std::string& path) override;
    Result<std::vector<std::string>> ListDir(const std::string& dir) override;
    Status CreateDir(const std::string& dir) override;
    Status CreateDirExclusive(const std::string& dir, const FileInfo* like) override;
    Status RemoveDir(const std::string& dir) override;
    bool CanAccess(const std::string& path, bool write) override;

  private:
    struct Node;  // a file's content and locks, or a folder
    class MemFile;

    // The node at a normalised path, or null.
    std::shared_ptr<Node> Find(const std::string& key) const;
    // The regular file at `key` for Open: kNotFound, or the refusal of another kind.
    Result<std::shared_ptr<Node>> FileAt(const std::string& key, const std::string& path,
                                         bool create);

    mutable std::mutex mu_;  // guards everything below and every node's content and locks
    std::condition_variable unlocked_;                    // a byte-range lock was released
    std::map<std::string, std::shared_ptr<Node>> nodes_;  // normalised path -> node
    std::uint64_t next_inode_ = 1;
    std::uint64_t max_file_size_ = ~std::uint64_t{0};
    std::int64_t syncs_ = 0;
};

}  // namespace base
