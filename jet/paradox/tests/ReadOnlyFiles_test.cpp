// Files of a table that this user cannot write or read: every write is refused up front naming
// the file (no journal made, nothing changed), and reading goes on wherever the files it needs
// can be read.
//
// The tests run as root, whom permission bits do not stop, so each state is made for real in a
// child process: as the unprivileged user "nobody" owning the files and taking their permission
// bits away, and as root under a read-only bind mount of the one file or folder (in a mount
// namespace of the child's own). A variant that cannot run here says why and is skipped. Only
// the mount whose access(2) says yes to a file it refuses to open for writing is modelled (by
// an Env), as the server such a mount needs is not started by these tests.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

#include "base/testing/DenyingEnv.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::Status;
using base::Value;

namespace {

namespace fs = std::filesystem;
using testing::Snapshot;
using testing::TestDir;

constexpr uid_t kNobody = 65534;

TableSchema Schema() { return testing::MemoSchema(); }
Record Row(std::int64_t k) { return testing::MemoRow(k); }

enum class Variant { kNobody, kReadOnlyMount };

// Runs `body` in a child process set up as `variant` says (`target`: the path to take away),
// and returns what body reported; "skip: why" when the variant cannot be made here.
std::string InChild(
    Variant variant, const std::string& target, mode_t mode,
    const std::function<std::string(const std::function<bool()>& take_away)>& body) {
    int out[2];
    if (::pipe(out) != 0) return "skip: no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::alarm(60);
        std::string report;
        auto fail = [&](const char* what) {
            report = std::string("skip: ") + what + ": " + std::strerror(errno);
            return false;
        };
        // Takes the target away once body has opened its connection.
        std::function<bool()> take_away;
        bool ready = true;
        if (variant == Variant::kNobody) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ready = fail("cannot become nobody");
            take_away = [&] { return ::chmod(target.c_str(), mode) == 0 || fail("chmod"); };
        } else {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                ready = fail("no mount namespace");
            take_away = [&] {
                return (::mount(target.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                        ::mount(nullptr, target.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                nullptr) == 0) ||
                       fail("cannot bind-mount read-only");
            };
        }
        if (ready) {
            std::string r = body(take_away);
            if (report.empty()) report = r;
        }
        (void)!::write(out[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string report;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out[0], buf, sizeof buf)) > 0)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    return report;
}

// One line for a status: "ok" or the code's number and the message.
std::string Line(const char* what, const Status& s) {
    return std::string(what) + "|" +
           (s.ok() ? "ok" : std::to_string(static_cast<int>(s.code())) + "|" + s.message()) + "\n";
}

// In the child: opens the table for writing, takes the target away, tries each kind of write,
// a new connection for writing, and a read.
std::string TryEverything(const std::string& dir, const std::function<bool()>& take_away) {
    auto t = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kWrite);
    if (!t.ok()) return Line("open before", t.status());
    if (!take_away()) return "";
    std::string out;
    out += Line("DeleteAll", (*t)->DeleteAll().status());
    out += Line("Insert", (*t)->Insert(Row(50), nullptr).status());
    out += Line("Append", testing::AppendRows(**t, {Row(60)}));
    auto rows = testing::ReadAll(**t);
    if (rows.ok() && !rows->rows.empty()) {
        Record changed = rows->rows[0];
        changed[1] = Value::Text(u"変更");
        out += Line("Update", (*t)->Update(rows->bookmarks[0], rows->rows[0], changed).status());
        out += Line("Delete", (*t)->Delete(rows->bookmarks[0], rows->rows[0]));
    }
    t->reset();
    auto again = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kWrite);
    out += Line("open for writing", again.status());
    auto read = testing::ReadTable(dir, "ParaTest");
    out += read.ok() ? "read|" + std::to_string(read->rows.size()) + " rows\n"
                     : Line("read", read.status());
    return out;
}

TEST(ReadOnlyFiles, EachStateRefusesWritesUpFrontNamingTheFileAndReadsWhatItCan) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user and to mount";
    struct Case {
        const char* target;  // the file of the table taken away, or "" for its folder
        Variant variant;
        mode_t mode;                     // for kNobody: the permission bits it is left with
        std::string refusal;             // the start of each write's refusal: code and message
        std::vector<std::string> words;  // each refusal names these too
        std::string open_again;  // a new connection for writing: "ok" or the start of its refusal
        std::string read;        // "3 rows" or the start of the refusal
    };
    const std::string ro = std::to_string(static_cast<int>(Code::kReadOnly)) + "|";
    const std::string io = std::to_string(static_cast<int>(Code::kIoError)) + "|";
    const std::string writable = "に書き込めないため、テーブルには書き込みません";
    const std::string unreadable = "を読み取れません";
    const std::vector<Case> cases = {
        {"ParaTest.PX",
         Variant::kNobody,
         0444,
         ro,
         {"主索引のファイル", writable, "読み取りはできます"},
         "ok",
         "3 rows"},
        {"ParaTest.PX",
         Variant::kReadOnlyMount,
         0,
         ro,
         {"主索引のファイル", writable},
         "ok",
         "3 rows"},
        {"ParaTest.MB", Variant::kNobody, 0444, ro, {"メモファイル", writable}, "ok", "3 rows"},
        {"ParaTest.MB", Variant::kReadOnlyMount, 0, ro, {"メモファイル", writable}, "ok", "3 rows"},
        {"ParaTest.DB",
         Variant::kNobody,
         0444,
         ro,
         {"「ParaTest」のファイル", writable},
         ro,
         "3 rows"},
        {"ParaTest.DB",
         Variant::kReadOnlyMount,
         0,
         ro,
         {"「ParaTest」のファイル", writable},
         ro,
         "3 rows"},
        {"", Variant::kNobody, 0555, ro, {"フォルダー", writable}, "ok", "3 rows"},
        {"", Variant::kReadOnlyMount, 0, ro, {"フォルダー", writable}, ro, "3 rows"},
        {"ParaTest.PX",
         Variant::kNobody,
         0200,
         io,
         {"主索引のファイル", unreadable},
         "ok",
         "3 rows"},
        {"ParaTest.MB", Variant::kNobody, 0200, io, {"メモファイル", unreadable}, "ok", io},
        {"ParaTest.DB", Variant::kNobody, 0200, io, {"「ParaTest」のファイル", unreadable}, io, io},
    };
    for (const Case& c : cases) {
        const bool mount = c.variant == Variant::kReadOnlyMount;
        SCOPED_TRACE(std::string(*c.target ? c.target : "the folder") +
                     (mount ? " under a read-only mount" : " of nobody, mode ") +
                     (mount ? "" : std::to_string(c.mode)));
        TestDir top;
        const std::string dir = top.Sub("Data");
        ASSERT_TRUE(Table::Create(Env::Default(), dir, u"ParaTest", Schema()).ok());
        {
            auto t = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kWrite);
            ASSERT_TRUE(t.ok());
            ASSERT_TRUE(testing::AppendRows(**t, {Row(1), Row(2), Row(3)}).ok());
        }
        // Everything belongs to nobody, who may write it all until the target is taken away.
        ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
        ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
        for (const auto& e : fs::directory_iterator(dir))
            ASSERT_EQ(::chown(e.path().c_str(), kNobody, kNobody), 0);
        const std::string target = *c.target ? dir + "/" + c.target : dir;
        const auto before = Snapshot(dir);

        const std::string report = InChild(
            c.variant, target, c.mode,
            [&](const std::function<bool()>& take_away) { return TryEverything(dir, take_away); });
        if (report.rfind("skip: ", 0) == 0) {
            std::cout << "[ SKIPPED  ] " << report << "\n";
            continue;
        }
        ASSERT_NE(report.find("DeleteAll|"), std::string::npos) << report;
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            const std::string what = line.substr(0, line.find('|'));
            const std::string rest = line.substr(what.size() + 1);
            if (what == "open for writing") {
                EXPECT_EQ(rest.rfind(c.open_again, 0), 0u) << line;
            } else if (what == "read") {
                EXPECT_EQ(rest.rfind(c.read, 0), 0u) << line;
                if (c.read == io) {
                    EXPECT_NE(line.find(c.words[0]), std::string::npos) << line;
                }
            } else {
                EXPECT_EQ(rest.rfind(c.refusal, 0), 0u) << line;
                for (const std::string& w : c.words)
                    EXPECT_NE(line.find(w), std::string::npos) << line << "\n lacks " << w;
                EXPECT_NE(line.find("「" + target + "」"), std::string::npos) << line;
            }
        }
        // Nothing changed and no journal stayed; given back, the table reads and writes.
        ::chmod(target.c_str(), *c.target ? 0644 : 0755);
        EXPECT_EQ(Snapshot(dir), before);
        auto t = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        EXPECT_TRUE((*t)->Insert(Row(4), nullptr).ok());
        auto rows = testing::ReadAll(**t);
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        EXPECT_EQ(rows->rows.size(), 4u);
    }
}

// A mount that answers access(2) from modes of its own: on smbnetfs a file the server keeps
// read-only passes access(W_OK) and is refused only when opened for writing (measured with the
// share test bed). Modelled by an Env that refuses opening chosen files for writing, as the
// real mount cannot be made in this test.
class OpenRefusingEnv final : public DenyingEnv {
  public:
    std::set<std::string> no_open_for_writing;
    base::Result<std::unique_ptr<base::File>> Open(const std::string& p,
                                                   base::OpenMode m) override {
        if (m != base::OpenMode::kRead && no_open_for_writing.count(p))
            return Status(Code::kIoError, "ファイルにアクセスできません: 「" + p + "」");
        return DenyingEnv::Open(p, m);
    }
};

TEST(ReadOnlyFiles, AFileRefusedOnlyWhenOpenedForWritingIsFoundBeforeAnythingChanges) {
    for (const char* name : {"ParaTest.DB", "ParaTest.PX", "ParaTest.MB"}) {
        SCOPED_TRACE(name);
        TestDir dir;
        ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"ParaTest", Schema()).ok());
        OpenRefusingEnv env;
        auto t = Table::Open(&env, dir.path(), u"ParaTest", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        ASSERT_TRUE(testing::AppendRows(**t, {Row(1), Row(2)}).ok());
        env.no_open_for_writing.insert(dir.File(name));
        const auto before = Snapshot(dir.path());
        for (const Status& s : {(*t)->DeleteAll().status(), (*t)->Insert(Row(3), nullptr).status(),
                                testing::AppendRows(**t, {Row(4)})}) {
            EXPECT_EQ(s.code(), Code::kReadOnly) << s.message();
            for (const std::string& w :
                 {"「" + dir.File(name) + "」", std::string("に書き込めない"),
                  std::string("ほかのプログラムが書き込みを禁止して")})
                EXPECT_NE(s.message().find(w), std::string::npos)
                    << s.message() << "\n lacks " << w;
        }
        EXPECT_EQ(Snapshot(dir.path()), before);
        auto rows = testing::ReadAll(**t);
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        EXPECT_EQ(rows->rows.size(), 2u);
    }
}

}  // namespace
}  // namespace jet::paradox
