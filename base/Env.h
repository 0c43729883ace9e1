// Env: the one seam through which every file access of the engine passes, and through which its
// helper threads are started. Production code uses Env::Default() (plain POSIX calls, threads of
// the C++ library); tests wrap it to fail chosen calls, to drop data that was never synced the way
// a crash or a power loss would, or to refuse every thread.
//
// Threads. An Env is safe for concurrent use: any of its methods may be called from several
// threads at once with no locking by the caller. On one File, the reading calls (ReadAt,
// ReadExact, Size, Id, path) may also come from several threads at once, since reads are
// positional and there is no shared offset; the changing calls (WriteAt, Truncate, Sync) come
// from one thread at a time, with no other call on that File running meanwhile; Lock, Unlock
// and ShareAccess count as changing calls. A Thread belongs to one thread at a time; destroying
// it waits for its work, so it must not be destroyed from within that work. Every Env of the
// tests keeps to the same contract.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Status.h"

namespace base {

// Which file an open File is: two opens of one file, through any of its names, give equal ids.
// All zero when the environment cannot tell.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool known() const { return device != 0 || inode != 0; }
    bool operator==(const FileId&) const = default;
};

struct FileInfo;

enum class LockKind : std::uint8_t { kShared, kExclusive };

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
    // Asks for the bytes written at [offset, offset + n) to start going to the disk now, without
    // waiting for them, so that a later Sync has less left to wait for. Only a hint: it changes
    // no byte and promises nothing; Sync is still what makes them durable.
    virtual void StartWriteBack(std::uint64_t /*offset*/, std::uint64_t /*n*/) {}
    // The file's identity (unknown unless the environment overrides this).
    virtual Result<FileId> Id() { return FileId{}; }
    // What Env::Stat would say of the file this File has open (whatever its name is now);
    // by default only its size is known.
    virtual Result<FileInfo> Info();
    // Byte-range locks as open-file-description locks have them: a lock belongs to this File
    // (this one open of the file), conflicts with the locks of every other open of the same
    // file, in this process too, and is dropped only by Unlock or when this File is destroyed;
    // closing some other descriptor of the file does not drop it. Lock takes [offset, offset
    // + n) shared or exclusive, waiting up to timeout_ms; kInUse when it is still held
    // elsewhere then. Taking again a range this File holds converts its lock (on failure the
    // old one stays). A shared lock needs the File open for reading only, an exclusive one
    // open for writing (kReadOnly otherwise). The range may lie far past the end of the file
    // (offsets up to 2^63 - 1); locking it changes no byte and no size. Environments without
    // locks refuse with kUnsupported.
    virtual Status Lock(std::uint64_t offset, std::uint64_t n, LockKind kind, int timeout_ms);
    virtual void Unlock(std::uint64_t /*offset*/, std::uint64_t /*n*/) {}
    // Gives the file the permission bits (read and write of owner, group and others) and the
    // group of `like`, whatever the umask; the group only where the process may set it (it
    // belongs to that group). Where the environment has no permissions, nothing happens.
    virtual Status ShareAccess(const FileInfo& /*like*/) { return Status::Ok(); }
    // Reads exactly n bytes or fails with kCorrupt naming the file (a short read means truncation).
    Status ReadExact(std::uint64_t offset, void* buf, std::size_t n);
    const std::string& path() const { return path_; }

  protected:
    explicit File(std::string path) : path_(std::move(path)) {}

  private:
    std::string path_;
};

// A thread started through Env::StartThread. Destroying it waits for its work to end.
class Thread {
  public:
    virtual ~Thread() = default;
};

enum class OpenMode : std::uint8_t {
    kRead,       // existing file, read only
    kReadWrite,  // existing file
    kCreate,     // create or truncate, read and write
    kCreateNew,  // create; fails with kInvalidArgument when the name exists, even as a
                 // symbolic link (whose target is never created)
};

// What a path names. Only regular files are ever opened: anything else (a named pipe, a device,
// a socket) would block or behave unlike a file, so Open refuses it.
enum class FileType : std::uint8_t { kRegular, kDirectory, kPipe, kDevice, kSocket, kOther };

// What Stat reports of a path.
struct FileInfo {
    FileType type = FileType::kRegular;
    bool symlink = false;  // the path itself is a symbolic link; the rest describes its target
    std::uint64_t size = 0;
    std::uint64_t links = 1;  // names (hard links) the file has
    // Identity: two paths name one file exactly when both are equal.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;  // permission bits (0 where the environment has none)
    std::uint32_t gid = 0;
    std::uint64_t mtime_ns = 0;  // last modification, nanoseconds since 1970 (0: unknown)
};

class Env {
  public:
    virtual ~Env() = default;
    // The process-wide POSIX environment (stateless).
    static Env* Default();

    // Opens a regular file (through symbolic links). Anything else is refused at once with
    // kIoError naming the path and what it is; a named pipe never blocks the call.
    virtual Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) = 0;
    virtual Status Rename(const std::string& from, const std::string& to) = 0;
    virtual Status Remove(const std::string& path) = 0;
    // Makes the directory's entries (creations, renames, removals) durable.
    virtual Status SyncDir(const std::string& dir) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual bool IsDirectory(const std::string& path) = 0;
    // The file a path names, following symbolic links; kNotFound when it (or a link's target)
    // does not exist.
    virtual Result<FileInfo> Stat(const std::string& path) = 0;
    // The absolute path with every symbolic link, "." and ".." resolved; kNotFound when the
    // path (or a link's target) does not exist.
    virtual Result<std::string> RealPath(const std::string& path) = 0;
    // Names (not paths) of the entries of a directory, "." and ".." left out.
    virtual Result<std::vector<std::string>> ListDir(const std::string& dir) = 0;
    virtual Status CreateDir(const std::string& dir) = 0;
    // Makes the folder, failing with kInvalidArgument when the name exists as anything (a
    // symbolic link included). On the client mounts of a network share this is the one
    // creation that stays exclusive between two clients racing for the name. With `like`, the
    // folder takes its permission bits (search added wherever reading is allowed) and group,
    // as File::ShareAccess gives them.
    virtual Status CreateDirExclusive(const std::string& dir, const FileInfo* like);
    // Removes an empty folder.
    virtual Status RemoveDir(const std::string& dir);
    // Whether byte-range locks on the folder's files may miss processes that reach them from
    // elsewhere: network filesystems and FUSE mounts, whose locks often stay on the machine (or
    // the mount) that took them. False for local disks.
    virtual bool LocksMayStayLocal(const std::string& /*dir*/) { return false; }
    // access(2)-style check: can the process read (and, if write is set, write) the path?
    virtual bool CanAccess(const std::string& path, bool write) = 0;

    // Runs `work` on a thread of its own; null when no thread can be started (the caller then
    // does the work on its own thread). Wrappers that leave these two alone get the real ones.
    virtual std::unique_ptr<Thread> StartThread(std::function<void()> work);
    // The number of processors this process may run on (its affinity mask, so that taskset and
    // container limits count), at least 1.
    virtual int Processors();
};

// Joins a directory and a name with one '/'.
std::string JoinPath(const std::string& dir, const std::string& name);
// The folder part of a path ("" for a bare name) and the name after the last '/'.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
// The refusal of a path that is not a regular file (kIoError naming the path and what it is).
Status NotARegularFile(const std::string& path, FileType type);

}  // namespace base
