// One table, many users: what the exclusion must hold when the folder is shared. Everything in
// the folder but the table's own files deleted under a running writer; links planted where the
// engine makes its files; markers left by crashes, by other machines and by nobody knows whom;
// a writer its lock cannot see changing the table under a reader; two Unix users of one group
// and a reader who may not write. Real files and real processes throughout.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "jet/paradox/testing/Child.h"
#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/Interrupted.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::Status;

namespace {

namespace fs = std::filesystem;
using testing::Child;
using testing::FoodRow;
using testing::TestDir;

constexpr int kShortWaitMs = 300;

std::vector<Record> Fixture(int n) {
    std::vector<Record> rows;
    for (int k = 1; k <= n; ++k) rows.push_back(FoodRow(k, u"群", u"名前", k));
    return rows;
}

void MakeTable(const std::string& dir, int rows) {
    ASSERT_TRUE(Table::Create(Env::Default(), dir, u"T", testing::FoodSchema()).ok());
    auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(testing::AppendRows(**t, Fixture(rows)).ok());
}

std::size_t RowCount(const std::string& dir) {
    auto rows = testing::ReadTable(dir, "T");
    EXPECT_TRUE(rows.ok()) << rows.status().message();
    return rows.ok() ? rows->rows.size() : 0;
}

// Runs one write of a second writer with a short wait.
Status SecondWriter(const std::string& dir, const std::string& what) {
    Env* env = Env::Default();
    if (what == "drop") return Table::Drop(env, dir, u"T", kShortWaitMs);
    auto t = Table::Open(env, dir, u"T", Table::Access::kWrite, kShortWaitMs);
    if (!t.ok()) return t.status();
    if (what == "delete all") return (*t)->DeleteAll().status();
    return (*t)->Insert(FoodRow(999999, u"g", u"n", 1), nullptr).status();
}

TEST(Sharing, DeletingEverythingButTheTableUnderAWriterLetsNoSecondWriterIn) {
    // A sync tool or a person empties the folder of all but the table's own files while a long
    // append runs; the second writer, even on the table left empty by a DELETE, must wait.
    for (const char* second : {"delete all", "insert", "drop"}) {
        SCOPED_TRACE(second);
        TestDir dir;
        MakeTable(dir.path(), 10);
        Child writer([&](const std::function<void()>& ready_and_wait) {
            auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
            if (!t.ok()) return 1;
            auto app = (*t)->BeginAppend();
            if (!app.ok()) return 2;
            for (int k = 1000; k < 3000; ++k) {
                if (!(*app)->Add(FoodRow(k, u"g", u"n", k)).ok()) return 3;
            }
            ready_and_wait();
            return (*app)->Commit().ok() ? 0 : 4;
        });
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name != "T.DB" && name != "T.PX") fs::remove_all(e.path());
        }
        const Status s = SecondWriter(dir.path(), second);
        EXPECT_EQ(s.code(), Code::kInUse) << s.message();
        EXPECT_EQ(writer.Finish(), 0);
        EXPECT_EQ(RowCount(dir.path()), 2010u) << "every row the successful statement wrote";
        testing::ExpectIndexInStep(dir.path(), "T");
    }
}

TEST(Sharing, ALinkPlantedWhereTheEngineMakesAFileIsNeverFollowed) {
    struct Case {
        const char* name;  // where the link is planted
        bool before_create;
        Code write;  // what an insert gives
    } cases[] = {
        {"T.DB.j2p-journal", false, Code::kInvalidArgument},
        {"T.DB.j2p-marker", false, Code::kIoError},
        {"T.DB.j2p-new", true, Code::kOk},
        {"T.PX.j2p-new", true, Code::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir, elsewhere;
        const std::string target = elsewhere.File("target");
        if (c.before_create) fs::create_symlink(target, dir.File(c.name));
        MakeTable(dir.path(), 3);
        if (!c.before_create) fs::create_symlink(target, dir.File(c.name));
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite, kShortWaitMs);
        ASSERT_TRUE(t.ok()) << t.status().message();
        const Status s = (*t)->Insert(FoodRow(50, u"g", u"n", 1), nullptr).status();
        EXPECT_EQ(s.code(), c.write) << s.message();
        if (!s.ok()) {
            EXPECT_NE(s.message().find(dir.File(c.name)), std::string::npos) << s.message();
        }
        EXPECT_EQ(RowCount(dir.path()), c.write == Code::kOk ? 4u : 3u) << "reading is not hurt";
        EXPECT_FALSE(fs::exists(target)) << "the engine made the link's target";
    }
}

// Writes a marker as another process would have left it.
void PlantMarker(const std::string& dir, const std::string& host, const std::string& machine,
                 long pid, const std::string& start) {
    fs::create_directory(dir + "/T.DB.j2p-marker");
    std::ofstream(dir + "/T.DB.j2p-marker/owner")
        << "j2p-marker 1\nhost " << host << "\nmachine " << machine << "\nboot \npid " << pid
        << "\nstart " << start << "\nsince 2027-01-02 10:20:30 +0900\n";
}

std::string Hostname() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// Field 22 of /proc/PID/stat: when the process started.
std::string StartOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::istringstream rest(all.substr(all.rfind(')') + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i) rest >> field;
    return field;
}

std::string MachineId() {
    std::string id;
    std::ifstream("/etc/machine-id") >> id;
    return id;
}

TEST(Sharing, AMarkerLeftBehindIsClearedOnlyWhereThisMachineCanTellItsWriterIsGone) {
    // A process that has ended: a child that ran and was reaped.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        Code read, write;
        std::vector<std::string> says;  // in the refusal
    } cases[] = {
        {"a process of this machine that has ended",
         [&](const std::string& d) { PlantMarker(d, Hostname(), MachineId(), gone, "12345"); },
         Code::kOk,
         Code::kOk,
         {}},
        {"a process id of this machine taken since by a process started later",
         [&](const std::string& d) { PlantMarker(d, Hostname(), MachineId(), 1, "1"); },
         Code::kOk,
         Code::kOk,
         {}},
        {"a process of this machine that still runs",
         [&](const std::string& d) { PlantMarker(d, Hostname(), MachineId(), 1, StartOf(1)); },
         Code::kInUse,
         Code::kInUse,
         {"使用中"}},
        {"another machine",
         [](const std::string& d) { PlantMarker(d, "事務所のPC", "0123", 4242, "99"); },
         Code::kInUse,
         Code::kInUse,
         {"事務所のPC", "4242", "2027-01-02 10:20:30", "削除"}},
        {"a marker whose maker died before naming its owner",
         [](const std::string& d) { fs::create_directory(d + "/T.DB.j2p-marker"); },
         Code::kOk,
         Code::kOk,
         {}},
        {"an owner nobody can read",
         [](const std::string& d) {
             fs::create_directory(d + "/T.DB.j2p-marker");
             std::ofstream(d + "/T.DB.j2p-marker/owner") << "garbage";
         },
         Code::kInUse,
         Code::kInUse,
         {"T.DB.j2p-marker", "削除"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        MakeTable(dir.path(), 5);
        c.plant(dir.path());
        // Long enough for a marker without owner to count as abandoned.
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite, 1000);
        EXPECT_EQ(t.status().code(), c.read) << t.status().message();
        for (const std::string& s : c.says)
            EXPECT_NE(t.status().message().find(s), std::string::npos) << t.status().message();
        if (!t.ok()) continue;
        const Status w = (*t)->Insert(FoodRow(50, u"g", u"n", 1), nullptr).status();
        EXPECT_EQ(w.code(), c.write) << w.message();
        EXPECT_EQ(fs::exists(dir.File("T.DB.j2p-marker")), !w.ok()) << "cleared by the write";
    }
}

TEST(Sharing, AMarkerLeftHalfReleasedGoesWithTheNextWriteUnlessItsReleaserMayStillBeAtIt) {
    // A holder releases its marker by renaming it to NAME.DB.j2p-marker.gone-SECONDS-PID-START-N
    // and removing it there; a crash in between leaves that folder.
    const long now = static_cast<long>(::time(nullptr));
    const std::string me = std::to_string(::getpid()) + "-" + StartOf(::getpid());
    struct Case {
        const char* what;
        std::string name;
        bool extra_file;  // something else in it, which nobody removes
        bool stays;
    } cases[] = {
        {"this process's, just now", std::to_string(now) + "-" + me + "-9", false, false},
        {"another process's, just now", std::to_string(now) + "-1-" + StartOf(1) + "-1", false,
         true},
        {"another process's, a minute ago", std::to_string(now - 60) + "-1-1-1", false, false},
        {"a name of someone else's making", "x", false, false},
        {"with a file nobody knows in it", std::to_string(now - 60) + "-1-1-1", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        MakeTable(dir.path(), 5);
        const std::string left = dir.File("T.DB.j2p-marker.gone-" + c.name);
        fs::create_directory(left);
        std::ofstream(left + "/owner") << "j2p-marker 1\nhost h\npid 1\n";
        if (c.extra_file) std::ofstream(left + "/notes.txt") << "mine";
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite, kShortWaitMs);
        ASSERT_TRUE(t.ok()) << t.status().message();
        ASSERT_TRUE((*t)->Insert(FoodRow(50, u"g", u"n", 1), nullptr).ok());
        EXPECT_EQ(fs::exists(left), c.stays);
        if (c.extra_file) {
            EXPECT_TRUE(fs::exists(left + "/notes.txt"));
        }
        EXPECT_FALSE(fs::exists(dir.File("T.DB.j2p-marker")));
        EXPECT_EQ(RowCount(dir.path()), 6u);
    }
}

TEST(Sharing, AReaderSeesAChangeItsLockCouldNotKeepOut) {
    // A writer on another machine, through a share onto this disk, is not held off by this
    // machine's byte-range locks: the reader must not hand out rows read across its change.
    TestDir dir;
    MakeTable(dir.path(), 300);
    auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kRead);
    ASSERT_TRUE(t.ok());
    auto cursor = (*t)->Scan();
    ASSERT_TRUE(cursor.ok());
    Record row;
    Bookmark bm;
    ASSERT_TRUE((*cursor)->Next(row, bm).ok());
    {
        // The other writer's first change: a block appended past the end.
        std::ofstream(dir.File("T.DB"), std::ios::app | std::ios::binary) << std::string(4096, 0);
    }
    base::Result<bool> more = true;
    while (more.ok() && *more) more = (*cursor)->Next(row, bm);
    EXPECT_EQ(more.status().code(), Code::kInUse) << more.status().message();
}

// Two Unix users of one group, and one who is not in it; the test makes them (as root).
class Users : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "making test users needs root";
        if (!fs::exists("/usr/sbin/useradd") || !fs::exists("/usr/sbin/groupadd"))
            GTEST_SKIP() << "no useradd/groupadd here";
        const std::string tag = std::to_string(::getpid() % 100000);
        group_ = "j2pg" + tag;
        a_ = "j2pa" + tag;
        b_ = "j2pb" + tag;
        c_ = "j2pc" + tag;
        ASSERT_EQ(Sh("/usr/sbin/groupadd " + group_), 0);
        for (const std::string* u : {&a_, &b_}) {
            ASSERT_EQ(Sh("/usr/sbin/useradd -M -N -g " + group_ + " -s /usr/sbin/nologin " + *u),
                      0);
        }
        ASSERT_EQ(Sh("/usr/sbin/useradd -M -N -s /usr/sbin/nologin " + c_), 0);
        made_ = true;
        ::chmod(top_.path().c_str(), 0755);  // every user may pass through
    }
    void TearDown() override {
        if (!made_) return;
        for (const std::string* u : {&a_, &b_, &c_}) Sh("/usr/sbin/userdel " + *u);
        Sh("/usr/sbin/groupdel " + group_);
    }
    static int Sh(const std::string& cmd) {
        return std::system((cmd + " >/dev/null 2>&1").c_str());
    }

    // Runs `body` as `user` with `mask` as umask, in a process of its own; its exit code.
    static int As(const std::string& user, mode_t mask, const std::function<int()>& body) {
        const passwd* pw = ::getpwnam(user.c_str());
        if (!pw) return 98;
        const uid_t uid = pw->pw_uid;
        const gid_t gid = pw->pw_gid;
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(97);
            ::umask(mask);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 96;
    }
    gid_t Gid() const { return ::getgrnam(group_.c_str())->gr_gid; }
    uid_t Uid(const std::string& user) const { return ::getpwnam(user.c_str())->pw_uid; }

    // A folder of `owner`'s with `mode`, holding table T of `rows` rows whose files have
    // `file_mode`, all in the group.
    std::string Folder(const std::string& name, const std::string& owner, mode_t mode,
                       mode_t file_mode, int rows) {
        const std::string dir = top_.Sub(name);
        MakeTable(dir, rows);
        for (const auto& e : fs::directory_iterator(dir)) {
            EXPECT_EQ(::chown(e.path().c_str(), Uid(owner), Gid()), 0) << std::strerror(errno);
            ::chmod(e.path().c_str(), file_mode);
        }
        EXPECT_EQ(::chown(dir.c_str(), Uid(owner), Gid()), 0) << std::strerror(errno);
        ::chmod(dir.c_str(), mode);
        return dir;
    }

    static int Insert(const std::string& dir, std::int64_t key) {
        auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kWrite, kShortWaitMs);
        if (!t.ok()) return 10;
        return (*t)->Insert(FoodRow(key, u"g", u"n", 1), nullptr).ok() ? 0 : 11;
    }
    static int Count(const std::string& dir) {
        auto rows = testing::ReadTable(dir, "T");
        return rows.ok() ? static_cast<int>(rows->rows.size()) : -1;
    }

    TestDir top_;
    std::string group_, a_, b_, c_;
    bool made_ = false;
};

TEST_F(Users, WhoeverMayWriteTheTableMayWriteItAfterAnotherUserDidOrCrashed) {
    // A group folder (setgid, group-writable); A works under umask 077, B under 022.
    const std::string dir = Folder("Group", a_, 02775, 0664, 20);
    EXPECT_EQ(As(a_, 077, [&] { return Insert(dir, 100); }), 0);
    EXPECT_EQ(As(b_, 022, [&] { return Insert(dir, 101); }), 0);

    // A crashes in the middle of a long append: its marker, and (with memo values) its journal,
    // stay behind, and they must be B's to clear and play back.
    ASSERT_TRUE(Table::Drop(Env::Default(), dir, u"T").ok());
    TableSchema memo = testing::FoodSchema();
    memo.fields.push_back(testing::Field("メモ", FieldType::kMemo, 11));
    ASSERT_TRUE(Table::Create(Env::Default(), dir, u"T", memo).ok());
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(::chown(e.path().c_str(), Uid(a_), Gid()), 0) << std::strerror(errno);
        ::chmod(e.path().c_str(), 0664);
    }
    const pid_t crashed = ::fork();
    if (crashed == 0) {
        const passwd* pw = ::getpwnam(a_.c_str());
        const gid_t gid = pw->pw_gid;
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(pw->pw_uid) != 0)
            ::_exit(97);
        ::umask(077);
        auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kWrite);
        if (!t.ok()) ::_exit(1);
        auto app = (*t)->BeginAppend();
        if (!app.ok()) ::_exit(2);
        Record row = FoodRow(1, u"g", u"n", 1);
        row.push_back(base::Value::Text(std::u16string(300, u'x')));
        if (!(*app)->Add(row).ok()) ::_exit(3);
        ::kill(::getpid(), SIGKILL);  // a crash with the write under way
    }
    ::waitpid(crashed, nullptr, 0);
    ASSERT_TRUE(fs::exists(dir + "/T.DB.j2p-journal"));
    ASSERT_TRUE(fs::exists(dir + "/T.DB.j2p-marker/owner"));
    for (const std::string name : {"T.DB.j2p-journal", "T.DB.j2p-marker/owner"}) {
        struct stat st;
        ASSERT_EQ(::stat((dir + "/" + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0664u) << name << ": the .DB's bits, not A's umask";
        EXPECT_EQ(st.st_gid, Gid()) << name;
    }
    EXPECT_EQ(As(b_, 022,
                 [&] {
                     auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kWrite,
                                          kShortWaitMs);
                     if (!t.ok()) return 10;
                     Record row = FoodRow(7, u"g", u"n", 1);
                     row.push_back(base::Value::Text(u"B"));
                     return (*t)->Insert(row, nullptr).ok() ? 0 : 11;
                 }),
              0);
    EXPECT_EQ(Count(dir), 1);
    EXPECT_FALSE(fs::exists(dir + "/T.DB.j2p-journal"));
    EXPECT_FALSE(fs::exists(dir + "/T.DB.j2p-marker"));
}

TEST_F(Users, AFolderThisUserCannotWriteIsRead) {
    // C, who is not in the group, reads A's folder (0755, files 0644), and reads on after A
    // crashed there in the middle of an append it cannot play back.
    const std::string dir = Folder("Own", a_, 0755, 0644, 15);
    EXPECT_EQ(As(c_, 022, [&] { return Count(dir) == 15 ? 0 : 1; }), 0);
    EXPECT_EQ(As(c_, 022, [&] { return Insert(dir, 500); }), 10) << "refused at the open";
    const auto before = testing::Snapshot(dir);
    // Its files writable by all but the folder not: the write is refused naming the folder.
    for (const auto& e : fs::directory_iterator(dir)) ::chmod(e.path().c_str(), 0666);
    EXPECT_EQ(As(c_, 022,
                 [&] {
                     auto t = Table::Open(Env::Default(), dir, u"T", Table::Access::kWrite);
                     if (!t.ok()) return 10;
                     const Status s = (*t)->Insert(FoodRow(500, u"g", u"n", 1), nullptr).status();
                     return s.code() == Code::kReadOnly &&
                                    s.message().find(dir) != std::string::npos
                                ? 0
                                : 11;
                 }),
              0);
    for (const auto& e : fs::directory_iterator(dir)) ::chmod(e.path().c_str(), 0644);
    EXPECT_TRUE(testing::Snapshot(dir) == before) << "a refused write changed files";

    // A DELETE of A's that a crash interrupted before it changed a byte in place: C cannot
    // play its journal back, and need not, as the files still read as before.
    ::chmod(dir.c_str(), 0755);
    testing::LeaveJournalOfDeleteAll(dir);
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(::chown(e.path().c_str(), Uid(a_), Gid()), 0) << std::strerror(errno);
        ::chmod(e.path().c_str(), 0644);
    }
    ASSERT_TRUE(fs::exists(dir + "/T.DB.j2p-journal"));
    EXPECT_EQ(As(c_, 022, [&] { return Count(dir); }), 15);
    EXPECT_TRUE(fs::exists(dir + "/T.DB.j2p-journal"));
}

}  // namespace
}  // namespace jet::paradox
