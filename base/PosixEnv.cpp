// The POSIX implementation of Env: pread/pwrite, fdatasync, rename, open-file-description locks.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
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
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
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

class PosixFile final : public File {
  public:
    PosixFile(std::string path, int fd) : File(std::move(path)), fd_(fd) {}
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

  private:
    int fd_;
};

class PosixLock final : public FileLock {
  public:
    explicit PosixLock(int fd) : fd_(fd) {}
    ~PosixLock() override { ::close(fd_); }  // closing the description releases the OFD lock

  private:
    int fd_;
};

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
                flags = O_RDWR | O_CREAT | O_EXCL;
                break;
        }
        int err = 0;
        ASSIGN_OR_RETURN(int fd, OpenRegular(path, flags, "ファイルのオープン", &err));
        return std::unique_ptr<File>(new PosixFile(path, fd));
    }
    Status Rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) return Errno("名前の変更", from, errno);
        return Status::Ok();
    }
    Status Remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) return Errno("削除", path, errno);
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
        FileInfo info;
        info.type = TypeOf(st.st_mode);
        info.size = static_cast<std::uint64_t>(st.st_size);
        info.links = static_cast<std::uint64_t>(st.st_nlink);
        info.device = static_cast<std::uint64_t>(st.st_dev);
        info.inode = static_cast<std::uint64_t>(st.st_ino);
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
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(std::move(n));
        }
        ::closedir(d);
        return names;
    }
    Status CreateDir(const std::string& dir) override {
        if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
            return Errno("フォルダーの作成", dir, errno);
        }
        return Status::Ok();
    }
    bool CanAccess(const std::string& path, bool write) override {
        return ::access(path.c_str(), write ? (R_OK | W_OK) : R_OK) == 0;
    }
    Result<std::unique_ptr<FileLock>> Lock(const std::string& path, LockKind kind,
                                           int timeout_ms) override {
        int err = 0;
        const char* what = "ロックファイルのオープン";
        Result<int> opened = OpenRegular(path, O_RDWR | O_CREAT, what, &err);
        if (!opened.ok() && (err == EACCES || err == EROFS)) {
            opened = OpenRegular(path, O_RDONLY, what, &err);
        }
        if (!opened.ok()) return opened.status();
        const int fd = *opened;
        struct flock fl;
        std::memset(&fl, 0, sizeof fl);
        fl.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        auto pause = std::chrono::milliseconds(1);
        while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            int err = errno;
            if (err == EBADF && kind == LockKind::kExclusive) {
                ::close(fd);
                return Status(Code::kReadOnly, "書き込みのためにロックできません: " + Quoted(path));
            }
            if (err != EAGAIN && err != EACCES && err != EINTR) {
                ::close(fd);
                return Errno("ロック", path, err);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return Status(Code::kInUse,
                              "ロックファイルはほかのプロセスがロックしています: " + Quoted(path));
            }
            std::this_thread::sleep_for(pause);
            if (pause < std::chrono::milliseconds(50)) pause *= 2;
        }
        return std::unique_ptr<FileLock>(new PosixLock(fd));
    }
};

class StdThread final : public Thread {
  public:
    explicit StdThread(std::function<void()> work) : thread_(std::move(work)) {}
    ~StdThread() override { thread_.join(); }

  private:
    std::thread thread_;
};

}  // namespace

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
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Env* Env::Default() {
    static PosixEnv env;
    return &env;
}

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

std::string DirName(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

}  // namespace base
