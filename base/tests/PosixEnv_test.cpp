// The POSIX file seam on real files: only regular files are opened or locked, and anything else
// (named pipe, socket, device, folder) is refused at once, never blocking the caller; Stat and
// RealPath see through symbolic links and count hard links.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "base/Env.h"
#include "base/testing/TempDir.h"

namespace base {
namespace {

using testing::TempDir;

void MakeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);  // the socket's entry stays in the folder
}

// Runs `call` and fails the test when it has not returned after a few seconds; a call blocked
// on the pipe is then released by opening the pipe's other end.
Status WithoutBlocking(const std::string& pipe, const std::function<Status()>& call) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return done.get();
    ADD_FAILURE() << "the call blocked";
    const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
    Status s = done.get();
    if (fd >= 0) ::close(fd);
    return s;
}

TEST(PosixEnv, RefusesEverythingButARegularFileAtOnce) {
    TempDir dir;
    const std::string pipe = dir.File("T.DB");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string socket = dir.File("T.MB");
    MakeSocket(socket);
    const std::string folder = dir.Sub("T.PX");
    const std::string device = dir.File("T.DB.j2p-journal");  // a link to a device counts as one
    std::filesystem::create_symlink("/dev/null", device);

    Env* env = Env::Default();
    struct Kind {
        std::string path;
        const char* noun;
    } kinds[] = {{pipe, "名前付きパイプ"},
                 {socket, "ソケット"},
                 {folder, "フォルダー"},
                 {device, "デバイス"}};
    struct Call {
        const char* what;
        std::function<Status(const std::string&)> run;
    } calls[] = {
        {"open to read",
         [&](const std::string& p) { return env->Open(p, OpenMode::kRead).status(); }},
        {"open to write",
         [&](const std::string& p) { return env->Open(p, OpenMode::kReadWrite).status(); }},
        {"create", [&](const std::string& p) { return env->Open(p, OpenMode::kCreate).status(); }},
    };
    for (const Kind& k : kinds) {
        for (const Call& c : calls) {
            SCOPED_TRACE(k.path + ": " + c.what);
            Status s = WithoutBlocking(pipe, [&] { return c.run(k.path); });
            EXPECT_EQ(s.code(), Code::kIoError) << s.message();
            EXPECT_NE(s.message().find("「" + k.path + "」"), std::string::npos) << s.message();
            EXPECT_NE(s.message().find(k.noun), std::string::npos) << s.message();
        }
    }
    // Nothing was made in their place.
    auto info = env->Stat(pipe);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->type, FileType::kPipe);
    EXPECT_EQ(env->Stat(folder)->type, FileType::kDirectory);
}

TEST(PosixEnv, StatAndRealPathSeeThroughLinks) {
    TempDir dir;
    const std::string real = dir.File("Real.DB");
    std::ofstream(real) << "12345";
    const std::string sub = dir.Sub("other");
    const std::string soft = sub + "/T.DB";
    std::filesystem::create_symlink(real, soft);
    const std::string hard = dir.File("Hard.DB");
    std::filesystem::create_hard_link(real, hard);

    Env* env = Env::Default();
    auto r = env->Stat(real), s = env->Stat(soft), h = env->Stat(hard);
    ASSERT_TRUE(r.ok() && s.ok() && h.ok());
    EXPECT_FALSE(r->symlink);
    EXPECT_TRUE(s->symlink);
    EXPECT_EQ(s->type, FileType::kRegular);
    EXPECT_EQ(s->size, 5u);
    EXPECT_EQ(r->links, 2u);
    EXPECT_EQ(std::make_pair(s->device, s->inode), std::make_pair(r->device, r->inode));
    EXPECT_EQ(std::make_pair(h->device, h->inode), std::make_pair(r->device, r->inode));

    auto resolved = env->RealPath(sub + "/../other/T.DB");
    ASSERT_TRUE(resolved.ok()) << resolved.status().message();
    EXPECT_EQ(*resolved, std::filesystem::canonical(real).string());

    std::filesystem::create_symlink(dir.File("gone"), dir.File("Dangling.DB"));
    EXPECT_EQ(env->Stat(dir.File("Dangling.DB")).status().code(), Code::kNotFound);
    EXPECT_EQ(env->RealPath(dir.File("Dangling.DB")).status().code(), Code::kNotFound);
}

// Byte-range locks far past the end of a file, held by one open of it: what the table lock of
// jet/paradox is built on.
TEST(PosixEnv, RangeLocksBelongToOneOpenAndSurviveOtherDescriptors) {
    TempDir dir;
    const std::string path = dir.File("T.DB");
    std::ofstream(path) << "data";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);  // a shared lock needs only reading
    Env* env = Env::Default();
    constexpr std::uint64_t at = std::uint64_t{1} << 62;
    auto reader = env->Open(path, OpenMode::kRead);
    ASSERT_TRUE(reader.ok());
    ASSERT_TRUE((*reader)->Lock(at, 1, LockKind::kShared, 0).ok());
    EXPECT_EQ((*reader)->Lock(at, 1, LockKind::kExclusive, 0).code(), Code::kReadOnly);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    auto writer = env->Open(path, OpenMode::kReadWrite);
    ASSERT_TRUE(writer.ok());
    EXPECT_EQ((*writer)->Lock(at, 1, LockKind::kExclusive, 30).code(), Code::kInUse);
    // Another descriptor of the file opened and closed in this process leaves the lock.
    ::close(::open(path.c_str(), O_RDONLY));
    EXPECT_EQ((*writer)->Lock(at, 1, LockKind::kExclusive, 0).code(), Code::kInUse);
    EXPECT_EQ(std::filesystem::file_size(path), 4u);  // no byte, no size changed
    (*reader)->Unlock(at, 1);
    EXPECT_TRUE((*writer)->Lock(at, 1, LockKind::kExclusive, 0).ok());
}

// What the engine creates beside a table is never created through a link planted at its name,
// and takes the permissions it is given, whatever the umask.
TEST(PosixEnv, ExclusiveCreationRefusesLinksAndSharesAccess) {
    TempDir dir;
    const std::string target = dir.File("target");
    const std::string link = dir.File("T.DB.j2p-journal"), folder = dir.File("T.DB.j2p-marker");
    std::filesystem::create_symlink(target, link);
    std::filesystem::create_symlink(target, folder);
    Env* env = Env::Default();
    EXPECT_EQ(env->Open(link, OpenMode::kCreateNew).status().code(), Code::kInvalidArgument);
    EXPECT_EQ(env->CreateDirExclusive(folder, nullptr).code(), Code::kInvalidArgument);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(env->CreateDirExclusive(dir.File("M"), nullptr).code(), Code::kOk);
    EXPECT_EQ(env->CreateDirExclusive(dir.File("M"), nullptr).code(), Code::kInvalidArgument);
    EXPECT_TRUE(env->RemoveDir(dir.File("M")).ok());

    FileInfo like;
    like.mode = 0664;
    like.gid = static_cast<std::uint32_t>(::getgid());
    const mode_t old = ::umask(077);
    auto f = env->Open(dir.File("J"), OpenMode::kCreateNew);
    ASSERT_TRUE(f.ok());
    EXPECT_TRUE((*f)->ShareAccess(like).ok());
    EXPECT_TRUE(env->CreateDirExclusive(dir.File("D"), &like).ok());
    ::umask(old);
    EXPECT_EQ(env->Stat(dir.File("J"))->mode, 0664u);
    EXPECT_EQ(env->Stat(dir.File("D"))->mode, 0775u);
}

}  // namespace
}  // namespace base
