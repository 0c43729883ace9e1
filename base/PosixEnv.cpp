// The POSIX implementation of Env: pread/pwrite, fdatasync, rename, open-file-description locks.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/Env.h"
#include "base/ValueText.h"

namespace base {

namespace {

// Takes the errno as an argument, so callers can save it before a close or another call changes
// it. A full disk, a missing path and a refused access get fixed messages; `what` appears just in
// the general message at the end.
Status Errno(const std::string& what, const std::string& path, int err) {
    if (err == ENOSPC || err == EDQUOT) {
        return Status(Code::kDiskFull, "ディスクの空き容量が足りません: " + Quoted(path));
    }
    if (err == ENOENT) return Status(Code::kNotFound, "ファイルが見つかりません: " + Quoted(path));
    if (err == EACCES || err == EPERM || err == EROFS) {
        return Status(Code::kIoError, "ファイルにアクセスできません: " + Quoted(path));
    }
    return Status(Code::kIoError,
                  what + "に失敗しました: " + Quoted(path) + " (" + std::strerror(err) + ")");
}

FileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::kRegular;
    if (S_ISDIR(mode)) return FileType::kDirectory;
    if (S_ISFIFO(mode)) return FileType::kPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileType::kDevice;
    if (S_ISSOCK(mode)) return FileType::kSocket;
    return FileType::kOther;
}

// Opens a regular file and nothing else. The type is looked at before the open, so that no
// device is ever opened (opening some has effects of its own), and again on the descriptor,
// since the entry may be replaced in between. O_NONBLOCK keeps the open of a named pipe that
// slipped through from waiting for a writer; it is cleared again for the regular file. On
// failure *err holds the errno of the open (0 when the path was refused for its type).
Result<int> OpenRegular(const std::string& path, int flags, const char* what, int* err) {
    *err = 0;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return NotARegularFile(path, TypeOf(st.st_mode));
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *err = errno;
        if (*err == EEXIST) {
            return Status(Code::kInvalidArgument, "ファイルが既に存在します: " + Quoted(path));
        }
        if ((*err == ENXIO || *err == EISDIR) && ::stat(path.c_str(), &st) == 0) {
            return NotARegularFile(path, TypeOf(st.st_mode));
        }
        return Errno(what, path, *err);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const FileType type = TypeOf(st.st_mode);
        ::close(fd);
        return NotARegularFile(path, type);
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

FileInfo InfoOf(const struct stat& st) {
    FileInfo info;
    info.type = TypeOf(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.links = static_cast<std::uint64_t>(st.st_nlink);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    info.gid = static_cast<std::uint32_t>(st.st_gid);
    info.mtime_ns = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1'000'000'000u +
                    static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
    return info;
}

class PosixFile final : public File {
  public:
    PosixFile(std::string path, int fd, bool writable)
        : File(std::move(path)), fd_(fd), writable_(writable) {}
    ~PosixFile() override { ::close(fd_); }

    Status ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
        std::size_t done = 0;
        while (done < n) {
            ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done,
                                static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return Errno("読み込み", path(), errno);
            }
            if (r == 0) break;
            done += static_cast<std::size_t>(r);
        }
        *got = done;
        return Status::Ok();
    }
    Status WriteAt(std::uint64_t offset, const void* buf, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                                 static_cast<off_t>(offset + done));
            if (r < 0) {
                if (errno == EINTR) continue;
                return Errno("書き込み", path(), errno);
            }
            done += static_cast<std::size_t>(r);
        }
        return Status::Ok();
    }
    Status Size(std::uint64_t* size) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return Errno("情報の取得", path(), errno);
        *size = static_cast<std::uint64_t>(st.st_size);
        return Status::Ok();
    }
    Status Truncate(std::uint64_t size) override {
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            return Errno("切り詰め", path(), errno);
        return Status::Ok();
    }
    Status Sync() override {
        if (::fdatasync(fd_) != 0) return Errno("同期", path(), errno);
        return Status::Ok();
    }
    void StartWriteBack(std::uint64_t offset, std::uint64_t n) override {
        // Queues the pages for writing without waiting for them (nor for their metadata).
        (void)::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(n),
                                SYNC_FILE_RANGE_WRITE);
    }
    Result<FileId> Id() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return Errno("情報の取得", path(), errno);
        return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    }
    Result<FileInfo> Info() override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return Errno("情報の取得", path(), errno);
        return InfoOf(st);
    }
    // Open-file-description locks: owned by this descriptor's open, not by the process, so two
    // opens in one process conflict and closing another descriptor of the file keeps them.
    // F_OFD_SETLKW cannot be given a time limit, hence the polling.
    Status Lock(std::uint64_t offset, std::uint64_t n, LockKind kind, int timeout_ms) override {
        if (kind == LockKind::kExclusive && !writable_) {
            return Status(Code::kReadOnly, "書き込みのためにロックできません: " + Quoted(path()));
        }
        struct flock fl = Range(offset, n, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
        auto pause = std::chrono::milliseconds(1);
        while (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
            const int err = errno;
            if (err != EAGAIN && err != EACCES && err != EINTR) return Errno("ロック", path(), err);
            if (std::chrono::steady_clock::now() >= deadline) {
                return Status(Code::kInUse, "ほかのプロセスがロックしています: " + Quoted(path()));
            }
            std::this_thread::sleep_for(pause);
            if (pause < std::chrono::milliseconds(50)) pause *= 2;
        }
        return Status::Ok();
    }
    void Unlock(std::uint64_t offset, std::uint64_t n) override {
        struct flock fl = Range(offset, n, F_UNLCK);
        (void)::fcntl(fd_, F_OFD_SETLK, &fl);
    }
    Status ShareAccess(const FileInfo& like) override {
        if (::fchmod(fd_, static_cast<mode_t>(like.mode & 0666)) != 0)
            return Errno("アクセス権の設定", path(), errno);
        // Only a member of the group (or root) may give it; otherwise the folder's rules stand.
        if (::fchown(fd_, static_cast<uid_t>(-1), static_cast<gid_t>(like.gid)) != 0 &&
            errno != EPERM) {
            return Errno("グループの設定", path(), errno);
        }
        return Status::Ok();
    }

  private:
    static struct flock Range(std::uint64_t offset, std::uint64_t n, short type) {
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = type;
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(n);
        return fl;
    }

    int fd_;
    bool writable_;
};

// Runs a removal or rename again for a moment while it fails with EBUSY: a network client
// releases a file it closed a moment ago asynchronously (measured through a FUSE mount of a
// share: an unlink right after the close failed so once in 300 rounds), and refuses to remove
// or rename a file that is still open.
template <typename F>
int RetryBusy(F&& call) {
    auto pause = std::chrono::milliseconds(1);
    for (int tries = 0;; ++tries) {
        if (call() == 0) return 0;
        if (errno != EBUSY || tries == 8) return -1;
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

class PosixEnv final : public Env {
  public:
    Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
        int flags = 0;
        switch (mode) {
            case OpenMode::kRead:
                flags = O_RDONLY;
                break;
            case OpenMode::kReadWrite:
                flags = O_RDWR;
                break;
            case OpenMode::kCreate:
                flags = O_RDWR | O_CREAT | O_TRUNC;
                break;
            case OpenMode::kCreateNew:
                // O_EXCL alone already refuses a symbolic link; O_NOFOLLOW says so twice.
                flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
                break;
        }
        int err = 0;
        ASSIGN_OR_RETURN(int fd, OpenRegular(path, flags, "ファイルのオープン", &err));
        return std::unique_ptr<File>(new PosixFile(path, fd, mode != OpenMode::kRead));
    }
    Status Rename(const std::string& from, const std::string& to) override {
        if (RetryBusy([&] { return ::rename(from.c_str(), to.c_str()); }) != 0)
            return Errno("名前の変更", from, errno);
        return Status::Ok();
    }
    Status Remove(const std::string& path) override {
        if (RetryBusy([&] { return ::unlink(path.c_str()); }) != 0)
            return Errno("削除", path, errno);
        return Status::Ok();
    }
    Status SyncDir(const std::string& dir) override {
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Errno("フォルダーのオープン", dir, errno);
        int r = ::fsync(fd);
        int err = errno;
        ::close(fd);
        if (r != 0) return Errno("フォルダーの同期", dir, err);
        return Status::Ok();
    }
    bool Exists(const std::string& path) override {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }
    bool IsDirectory(const std::string& path) override {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    Result<FileInfo> Stat(const std::string& path) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return Errno("情報の取得", path, errno);
        FileInfo info = InfoOf(st);
        struct stat lst;
        info.symlink = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        return info;
    }
    Result<std::string> RealPath(const std::string& path) override {
        char* real = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
        if (!real) return Errno("リンク先の解決", path, errno);
        std::string out = real;
        ::free(real);
        return out;
    }
    Result<std::vector<std::string>> ListDir(const std::string& dir) override {
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        if (!d) return Errno("フォルダーの読み込み", dir, errno);
        std::vector<std::string> names;
        // readdir ends a listing and fails alike (null), told apart by errno only: a share
        // client that loses its connection midway must not pass for a shorter folder.
        int failed = 0;
        for (;;) {
            errno = 0;
            dirent* e = ::readdir(d);
            if (!e) {
                failed = errno;
                break;
            }
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(std::move(n));
        }
        ::closedir(d);
        if (failed != 0) return Errno("フォルダーの読み込み", dir, failed);
        return names;
    }
    Status CreateDir(const std::string& dir) override {
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            return Errno("フォルダーの作成", dir, errno);
        }
        return Status::Ok();
    }
    Status CreateDirExclusive(const std::string& dir, const FileInfo* like) override {
        if (::mkdir(dir.c_str(), 0777) != 0) {
            if (errno == EEXIST) {
                return Status(Code::kInvalidArgument, "ファイルが既に存在します: " + Quoted(dir));
            }
            return Errno("フォルダーの作成", dir, errno);
        }
        if (!like) return Status::Ok();
        // Through a descriptor of the folder just made, never through a name someone could
        // have replaced by a link meanwhile.
        const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return Errno("フォルダーのオープン", dir, errno);
        mode_t mode = like->mode & 0666;
        mode |= (mode & 0444) >> 2;  // search wherever reading is allowed
        int r = ::fchmod(fd, mode);
        int err = errno;
        if (r == 0 && ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(like->gid)) != 0 &&
            errno != EPERM) {
            r = -1;
            err = errno;
        }
        ::close(fd);
        if (r != 0) return Errno("アクセス権の設定", dir, err);
        return Status::Ok();
    }
    Status RemoveDir(const std::string& dir) override {
        if (RetryBusy([&] { return ::rmdir(dir.c_str()); }) != 0)
            return Errno("フォルダーの削除", dir, errno);
        return Status::Ok();
    }
    bool LocksMayStayLocal(const std::string& dir) override {
        struct statfs fs;
        if (::statfs(dir.empty() ? "." : dir.c_str(), &fs) != 0) return true;
        switch (static_cast<std::uint32_t>(fs.f_type)) {
            case 0x65735546u:  // FUSE (smbnetfs, the desktop's share mounts, sshfs)
            case 0xFF534D42u:  // CIFS
            case 0xFE534D42u:  // SMB2
            case 0x0000517Bu:  // SMB
            case 0x00006969u:  // NFS (its locks reach the server only with a lock manager)
            case 0x01021997u:  // 9P
            case 0x00C36400u:  // Ceph
            case 0x5346414Fu:  // AFS
            case 0x73757245u:  // Coda
                return true;
            default:
                return false;
        }
    }
    bool CanAccess(const std::string& path, bool write) override {
        return ::access(path.c_str(), write ? (R_OK | W_OK) : R_OK) == 0;
    }
};

class StdThread final : public Thread {
  public:
    explicit StdThread(std::function<void()> work) : thread_(std::move(work)) {}
    // Blocks until the work returns, so the owner must first tell a looping function to end, as
    // SyncAhead's destructor does with stop_.
    ~StdThread() override { thread_.join(); }

  private:
    std::thread thread_;
};

}  // namespace

// Turns the std::system_error of a thread that cannot be started into null, which callers must
// check for.
std::unique_ptr<Thread> Env::StartThread(std::function<void()> work) {
    try {
        return std::make_unique<StdThread>(std::move(work));
    } catch (const std::system_error&) {
        return nullptr;
    }
}

int Env::Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs this process may run on: bound to 4 of 16, it gets 4. The fallback covers a
    // failing call, and the max covers hardware_concurrency returning 0 for unknown.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Env* Env::Default() {
    // Built on the first call, with thread-safe initialization. The caller does not own the
    // pointer.
    static PosixEnv env;
    return &env;
}

Result<FileInfo> File::Info() {
    FileInfo info;
    RETURN_IF_ERROR(Size(&info.size));
    return info;
}

Status Env::CreateDirExclusive(const std::string& dir, const FileInfo*) {
    return Status(Code::kUnsupported, "フォルダーを作成できません: " + Quoted(dir));
}

Status Env::RemoveDir(const std::string& dir) {
    return Status(Code::kUnsupported, "フォルダーを削除できません: " + Quoted(dir));
}

Status File::Lock(std::uint64_t, std::uint64_t, LockKind, int) {
    return Status(Code::kUnsupported, "ファイルのロックに対応していません: " + Quoted(path()));
}

// For content that has to be there: where ReadAt accepts a short read at the end of the file, this
// reports it as kCorrupt.
Status File::ReadExact(std::uint64_t offset, void* buf, std::size_t n) {
    std::size_t got = 0;
    RETURN_IF_ERROR(ReadAt(offset, buf, n, &got));
    if (got != n) {
        return Status(Code::kCorrupt, "ファイルが途中で切れています: " + Quoted(path()));
    }
    return Status::Ok();
}

Status NotARegularFile(const std::string& path, FileType type) {
    const char* what = "通常のファイルではないもの";
    switch (type) {
        case FileType::kDirectory:
            what = "フォルダー";
            break;
        case FileType::kPipe:
            what = "名前付きパイプ";
            break;
        case FileType::kDevice:
            what = "デバイス";
            break;
        case FileType::kSocket:
            what = "ソケット";
            break;
        case FileType::kRegular:
        case FileType::kOther:
            break;
    }
    return Status(Code::kIoError,
                  Quoted(path) + "はファイルではなく" + what + "です。開くことはできません");
}

// Gives "a" for "a/b", "/" for "/b" and an empty string for "b". The root case keeps its slash, as
// an empty result would mean the current folder.
std::string DirName(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Undoes DirName and BaseName: an empty folder adds no slash, which would make the path absolute,
// and "/" gets no second one.
std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace base
