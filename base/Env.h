// Env: the one seam through which every file access of the engine passes. Production code uses
// Env::Default() (plain POSIX calls); tests wrap it to fail chosen calls or to drop data that was
// never synced, the way a crash or a power loss would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Status.h"

namespace base {

// An open file. Reads and writes are positional; nothing is buffered above the operating system.
class File {
  public:
    virtual ~File() = default;
    // Reads up to n bytes at offset into buf; *got is what was read (less only at end of file).
    virtual Status ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) = 0;
    virtual Status WriteAt(std::uint64_t offset, const void* buf, std::size_t n) = 0;
    virtual Status Size(std::uint64_t* size) = 0;
    virtual Status Truncate(std::uint64_t size) = 0;
    // Makes every write so far durable (fdatasync).
    virtual Status Sync() = 0;
    // Reads exactly n bytes or fails with kCorrupt naming the file (a short read means truncation).
    Status ReadExact(std::uint64_t offset, void* buf, std::size_t n);
    const std::string& path() const { return path_; }

  protected:
    explicit File(std::string path) : path_(std::move(path)) {}

  private:
    std::string path_;
};

// A held lock on a lock file; released when destroyed.
class FileLock {
  public:
    virtual ~FileLock() = default;
};

enum class OpenMode : std::uint8_t {
    kRead,       // existing file, read only
    kReadWrite,  // existing file
    kCreate,     // create or truncate, read and write
    kCreateNew,  // create; fails with kInvalidArgument when it exists
};

enum class LockKind : std::uint8_t { kShared, kExclusive };

class Env {
  public:
    virtual ~Env() = default;
    // The process-wide POSIX environment (stateless).
    static Env* Default();

    virtual Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) = 0;
    virtual Status Rename(const std::string& from, const std::string& to) = 0;
    virtual Status Remove(const std::string& path) = 0;
    // Makes the directory's entries (creations, renames, removals) durable.
    virtual Status SyncDir(const std::string& dir) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsDirectory(const std::string& path) = 0;
    // Names (not paths) of the entries of a directory, "." and ".." left out.
    virtual Result<std::vector<std::string>> ListDir(const std::string& dir) = 0;
    virtual Status CreateDir(const std::string& dir) = 0;
    // access(2)-style check: can the process read (and, if write is set, write) the path?
    virtual bool CanAccess(const std::string& path, bool write) = 0;
    // Takes an open-file-description lock on the whole of `path` (created if missing), waiting
    // up to timeout_ms; kInUse when it is still held elsewhere then. Two locks taken through
    // different calls conflict even inside one process.
    virtual Result<std::unique_ptr<FileLock>> Lock(const std::string& path, LockKind kind,
                                                   int timeout_ms) = 0;
};

// Joins a directory and a name with one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace base
