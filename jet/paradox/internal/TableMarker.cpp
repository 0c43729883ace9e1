// The marker of a table's holder: its owner file, who holds it, and its clearing (TableMarker.h).
#include "jet/paradox/internal/TableMarker.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::FileId;
using base::FileInfo;
using base::FileType;
using base::JoinPath;
using base::OpenMode;
using base::Result;
using base::Status;

namespace {

constexpr char kOwnerFile[] = "owner";
constexpr char kOwnerDraft[] = "owner.new";  // written whole, then renamed to kOwnerFile
constexpr char kClearingDir[] = "clearing";
constexpr char kFirstLine[] = "j2p-marker 1";

// The markers this process holds, by their owner files: a marker that names this process but
// is not among them was left by an earlier write of it that could not remove it.
std::mutex held_mu;
std::set<std::pair<std::uint64_t, std::uint64_t>> held;
// The released markers this process is removing now, by name, which its own sweeps leave to it;
// and those it saw go, which a table opened before keeps listing (TableFiles are not listed
// again for every statement).
std::set<std::string> releasing;
std::set<std::string> swept;
std::uint64_t released_count = 0;  // makes each released name of this process its own

bool Held(const FileId& id) {
    std::lock_guard<std::mutex> lock(held_mu);
    return held.count({id.device, id.inode}) > 0;
}

// A small text file read whole through the Env; empty when it cannot be read.
std::string ReadSmall(Env* env, const std::string& path) {
    auto f = env->Open(path, OpenMode::kRead);
    if (!f.ok()) return std::string();
    std::string s(4096, '\0');
    std::size_t got = 0;
    if (!(*f)->ReadAt(0, s.data(), s.size(), &got).ok()) return std::string();
    s.resize(got);
    return s;
}

std::string FirstWord(const std::string& s) {
    std::istringstream in(s);
    std::string w;
    in >> w;
    return w;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "?";
    return name;
}

// The start of process `pid` in clock ticks since boot (field 22 of /proc/PID/stat, after the
// command name in parentheses, which may hold spaces); empty when there is no such process or
// it cannot be told.
std::string ProcessStart(Env* env, std::int64_t pid) {
    const std::string stat = ReadSmall(env, "/proc/" + std::to_string(pid) + "/stat");
    const auto paren = stat.rfind(')');
    if (paren == std::string::npos) return std::string();
    std::istringstream in(stat.substr(paren + 1));
    std::string field;
    for (int i = 3; i <= 22 && in >> field; ++i) {
        if (i == 22) return field;
    }
    return std::string();
}

struct Self {
    std::string host, machine, boot, start;
    std::int64_t pid = 0;
};

const Self& Me(Env* env) {
    static const Self self = [env] {
        Self s;
        s.host = HostName();
        s.machine = FirstWord(ReadSmall(env, "/etc/machine-id"));
        s.boot = FirstWord(ReadSmall(env, "/proc/sys/kernel/random/boot_id"));
        s.pid = static_cast<std::int64_t>(::getpid());
        s.start = ProcessStart(env, s.pid);
        return s;
    }();
    return self;
}

std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &tm);
    return text;
}

std::string OwnerText(const Self& me) {
    return std::string(kFirstLine) + "\nhost " + me.host + "\nmachine " + me.machine + "\nboot " +
           me.boot + "\npid " + std::to_string(me.pid) + "\nstart " + me.start + "\nsince " +
           LocalTimeNow() + "\n";
}

bool ParseOwner(const std::string& text, TableMarker::Owner* o) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kFirstLine) return false;
    bool has_pid = false;
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "host") o->host = value;
        if (key == "machine") o->machine = value;
        if (key == "boot") o->boot = value;
        if (key == "start") o->start = value;
        if (key == "since") o->since = value;
        if (key == "pid") {
            try {
                o->pid = std::stoll(value);
                has_pid = o->pid > 0;
            } catch (...) {
                return false;
            }
        }
    }
    return has_pid && !o->host.empty();
}

std::uint64_t NowNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

bool OlderThanOrphanAge(const FileInfo& info) {
    const std::uint64_t age = std::uint64_t{TableMarker::kClearingSeconds} * 1'000'000'000u;
    return info.mtime_ns != 0 && NowNs() > info.mtime_ns + age;
}

// Whether two looks saw the same holder (the one a clearer decided to clear).
bool SameOwner(const TableMarker::Seen& a, const TableMarker::Seen& b) {
    return a.readable == b.readable && a.owner.host == b.owner.host &&
           a.owner.machine == b.owner.machine && a.owner.boot == b.owner.boot &&
           a.owner.pid == b.owner.pid && a.owner.start == b.owner.start &&
           a.owner.since == b.owner.since;
}

// Removes a folder that is empty or about to be (a clearer or holder inside leaves within
// microseconds); false when it stays.
bool RemoveDirSoon(Env* env, const std::string& dir) {
    auto pause = std::chrono::milliseconds(1);
    for (int tries = 0; tries < 8; ++tries) {
        if (env->RemoveDir(dir).ok() || !env->Exists(dir)) return true;
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
    return false;
}

// The name marker `path` takes when it is released: NAME.DB.j2p-marker.gone-SECONDS-PID-START-N,
// SECONDS the wall clock's, PID and START this process's (Sweep reads them back).
std::string ReleasedName(Env* env, const std::string& path) {
    const Self& me = Me(env);
    std::uint64_t n = 0;
    {
        std::lock_guard<std::mutex> lock(held_mu);
        n = ++released_count;
    }
    return path + kReleasedMarkerInfix + std::to_string(NowNs() / 1'000'000'000u) + "-" +
           std::to_string(me.pid) + "-" + me.start + "-" + std::to_string(n);
}

// Empties a marker folder and removes it: the owner file, and when the folder still will not go,
// what a crash may have left in it (the draft, a clearer's folder). Anything else someone put in
// it keeps it there.
void EmptyAndRemove(Env* env, const std::string& dir) {
    (void)env->Remove(JoinPath(dir, kOwnerFile));
    if (env->RemoveDir(dir).ok()) return;
    (void)env->Remove(JoinPath(dir, kOwnerDraft));
    (void)env->RemoveDir(JoinPath(dir, kClearingDir));
    (void)RemoveDirSoon(env, dir);
}

// M3: a marker goes by being renamed away first, then emptied and removed under a name nobody
// else looks up. Removing a name other PCs look up makes their share client meet it "delete
// pending" and give up its connection for seconds (FORMAT.md, Locking). When the rename keeps
// failing (a share that refuses it while someone has the owner file open) the marker is removed
// where it is.
void RemoveMarker(Env* env, const std::string& path) {
    const std::string aside = ReleasedName(env, path);
    {
        std::lock_guard<std::mutex> lock(held_mu);
        releasing.insert(aside);
    }
    auto pause = std::chrono::milliseconds(1);
    bool renamed = false;
    for (int tries = 0; tries < 6 && !renamed; ++tries, pause *= 2) {
        renamed = env->Rename(path, aside).ok();
        if (!renamed && !env->Exists(path)) break;
        if (!renamed) std::this_thread::sleep_for(pause);
    }
    EmptyAndRemove(env, renamed ? aside : path);
    std::lock_guard<std::mutex> lock(held_mu);
    releasing.erase(aside);
}

// Removes the released markers `files` listed that nobody is removing any more (M4): those of
// this process that it is not removing now (a failed or crashed release), and any older than
// kClearingSeconds (a release takes milliseconds).
void Sweep(Env* env, const TableFiles& files) {
    const Self& me = Me(env);
    const std::string prefix = files.marker + kReleasedMarkerInfix;
    const std::uint64_t now_s = NowNs() / 1'000'000'000u;
    for (const std::string& name : files.released) {
        std::istringstream in(name.substr(prefix.size()));
        std::string seconds, pid, start;
        std::getline(in, seconds, '-');
        std::getline(in, pid, '-');
        std::getline(in, start, '-');
        const std::string path = files.Path(name);
        bool mine = pid == std::to_string(me.pid) && start == me.start;
        {
            std::lock_guard<std::mutex> lock(held_mu);
            if (swept.count(path)) continue;
            mine = mine && releasing.count(path) == 0;
        }
        std::uint64_t when = 0;  // stays so for a name not of this engine's making: old enough
        std::from_chars(seconds.data(), seconds.data() + seconds.size(), when);
        if (!mine && now_s <= when + TableMarker::kClearingSeconds) continue;
        EmptyAndRemove(env, path);
        if (!env->Exists(path)) {
            std::lock_guard<std::mutex> lock(held_mu);
            swept.insert(path);
        }
    }
}

// Clears a marker Look found kGone (M2): inside the clearing folder, and only while the marker
// still shows the holder that was judged gone.
void Clear(Env* env, const TableFiles& files, const TableMarker::Seen& gone) {
    const std::string path = files.Path(files.marker);
    const std::string clearing = JoinPath(path, kClearingDir);
    if (!env->CreateDirExclusive(clearing, nullptr).ok()) {
        // Someone clears it now, or died doing so (then the folder is old: clearing takes
        // microseconds).
        auto info = env->Stat(clearing);
        if (info.ok() && OlderThanOrphanAge(*info)) (void)env->RemoveDir(clearing);
        return;
    }
    auto again = TableMarker::Look(env, files, true);
    if (again.ok() && again->holder == TableMarker::Holder::kGone && SameOwner(*again, gone)) {
        RemoveMarker(env, path);
        return;
    }
    (void)env->RemoveDir(clearing);
}

// Clears a marker without an owner file (M2): its maker died between the mkdir and the rename
// of the owner file, or is in between right now. The draft goes first, so that a maker in
// between fails to give it its name and gives up; the folder is removed only while empty, so
// that a maker who got the name in first keeps it.
void ClearUnowned(Env* env, const std::string& path) {
    const std::string draft = JoinPath(path, kOwnerDraft);
    if (env->Exists(draft)) (void)env->Remove(draft);
    (void)env->RemoveDir(path);
}

}  // namespace

Result<TableMarker::Seen> TableMarker::Look(Env* env, const TableFiles& files, bool name_taken) {
    const std::string path = files.Path(files.marker);
    Seen seen;
    auto info = env->Stat(path);
    if (!info.ok()) {
        if (info.status().code() != Code::kNotFound) return info.status();
        if (!name_taken) return seen;
        // The name is taken by nothing there: a symbolic link that leads nowhere (which only a
        // listing shows), or a marker removed since.
        ASSIGN_OR_RETURN(auto names, env->ListDir(files.dir));
        if (std::find(names.begin(), names.end(), files.marker) == names.end()) return seen;
        seen.holder = Holder::kElsewhere;
        seen.not_marker = true;
        return seen;
    }
    if (info->type != FileType::kDirectory || info->symlink) {
        seen.holder = Holder::kElsewhere;  // not made by this engine
        seen.not_marker = true;
        return seen;
    }
    seen.inode = info->inode;
    if (!env->Exists(JoinPath(path, kOwnerFile))) {
        seen.holder = Holder::kUnowned;  // being made, or its maker died first
        return seen;
    }
    const std::string text = ReadSmall(env, JoinPath(path, kOwnerFile));
    seen.readable = ParseOwner(text, &seen.owner);
    if (!seen.readable) {
        seen.holder = Holder::kElsewhere;
        return seen;
    }
    const Self& me = Me(env);
    const Owner& o = seen.owner;
    if (o.host != me.host || o.machine != me.machine) {
        seen.holder = Holder::kElsewhere;
        return seen;
    }
    if (!o.boot.empty() && !me.boot.empty() && o.boot != me.boot) {
        seen.holder = Holder::kGone;  // this machine has started again since
        return seen;
    }
    if (me.start.empty()) {
        seen.holder = Holder::kLive;  // no process table to ask: it may still run
        return seen;
    }
    if (o.pid == me.pid && o.start == me.start) {
        auto owner = env->Open(JoinPath(path, kOwnerFile), OpenMode::kRead);
        FileId id;
        if (owner.ok()) {
            auto got = (*owner)->Id();
            if (got.ok()) id = *got;
        }
        seen.holder = Held(id) ? Holder::kLive : Holder::kGone;
        return seen;
    }
    const std::string start = ProcessStart(env, o.pid);
    seen.holder = !start.empty() && start == o.start ? Holder::kLive : Holder::kGone;
    return seen;
}

Result<std::unique_ptr<TableMarker>> TableMarker::Take(Env* env, const TableFiles& files,
                                                       const FileInfo* like, Deadline deadline) {
    const std::string path = files.Path(files.marker);
    auto pause = std::chrono::milliseconds(1);
    // When this call first saw the marker now there without its owner file.
    std::uint64_t unowned_inode = 0;
    auto unowned_since = std::chrono::steady_clock::now();
    // On a network mount the server's masks decide the permissions of what is made there, and
    // changing them through a FUSE client was followed by every call failing EIO.
    const FileInfo* share_like = env->LocksMayStayLocal(files.dir) ? nullptr : like;
    for (;;) {
        Status made = env->CreateDirExclusive(path, share_like);
        if (made.ok()) {
            // M1: the owner file, written whole under another name once the folder is the
            // caller's, then given its name, so that it is never seen half written.
            const std::string owner = JoinPath(path, kOwnerFile);
            const std::string draft = JoinPath(path, kOwnerDraft);
            FileId id;
            Status s = [&]() -> Status {
                {
                    ASSIGN_OR_RETURN(auto f, env->Open(draft, OpenMode::kCreateNew));
                    const std::string text = OwnerText(Me(env));
                    RETURN_IF_ERROR(f->WriteAt(0, text.data(), text.size()));
                    if (share_like) RETURN_IF_ERROR(f->ShareAccess(*share_like));
                    ASSIGN_OR_RETURN(id, f->Id());
                }
                return env->Rename(draft, owner);
            }();
            if (!s.ok()) {
                for (const std::string& f : {draft, owner}) {
                    if (env->Exists(f)) (void)env->Remove(f);
                }
                (void)env->RemoveDir(path);
                // Cleared by a writer who waited long enough for it (M2): try again.
                if (s.code() == Code::kNotFound && std::chrono::steady_clock::now() < deadline)
                    continue;
                return s;
            }
            {
                std::lock_guard<std::mutex> lock(held_mu);
                held.insert({id.device, id.inode});
            }
            Sweep(env, files);
            return std::unique_ptr<TableMarker>(new TableMarker(env, path, id));
        }
        if (made.code() != Code::kInvalidArgument) return made;  // the folder refuses it
        ASSIGN_OR_RETURN(Seen seen, Look(env, files, true));
        if (seen.not_marker) return errors::MarkerInTheWay(files.label, path);
        const auto now = std::chrono::steady_clock::now();
        if (seen.holder == Holder::kUnowned && seen.inode != unowned_inode) {
            unowned_inode = seen.inode;
            unowned_since = now;
        }
        if (seen.holder == Holder::kGone) {
            Clear(env, files, seen);
        } else if (seen.holder == Holder::kUnowned && now - unowned_since >= kUnownedGrace) {
            ClearUnowned(env, path);
        } else if (seen.holder != Holder::kNone) {
            if (now >= deadline) return InUse(files, seen);
            std::this_thread::sleep_for(pause);
            if (pause < std::chrono::milliseconds(50)) pause *= 2;
            continue;
        }
        // A marker that stays although it was cleared (a folder that refuses the removal).
        if (now >= deadline) return InUse(files, seen);
    }
}

TableMarker::~TableMarker() {
    RemoveMarker(env_, path_);  // M3, the owner file closed long since
    std::lock_guard<std::mutex> lock(held_mu);
    held.erase({id_.device, id_.inode});
}

Status TableMarker::InUse(const TableFiles& files, const Seen& seen) {
    if (seen.holder == Holder::kLive) return errors::TableInUse(files.label, files.Path(files.db));
    if (!seen.readable) return errors::MarkerOfUnknownHolder(files.label, files.Path(files.marker));
    return errors::TableInUseElsewhere(files.label, files.Path(files.marker), seen.owner.host,
                                       seen.owner.pid, seen.owner.since);
}

}  // namespace jet::paradox
