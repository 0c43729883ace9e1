// Finding a table's files: case rules, companions, symbolic and hard links.
#include "jet/paradox/internal/TableFiles.h"

#include <cctype>
#include <map>

#include "base/TextCodec.h"
#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::BaseName;
using base::Code;
using base::DirName;
using base::Env;
using base::FileType;
using base::Result;
using base::Status;
using base::ToUtf8;

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool IsSecondaryExt(const std::string& ext) {
    // X01..XFF, Y01..YFF, XG0..XG9, YG0..YG9 (upper-cased here)
    if (ext.size() != 3 || (ext[0] != 'X' && ext[0] != 'Y')) return false;
    const bool numbered = std::isxdigit(static_cast<unsigned char>(ext[1])) &&
                          std::isxdigit(static_cast<unsigned char>(ext[2]));
    const bool group = ext[1] == 'G' && std::isdigit(static_cast<unsigned char>(ext[2]));
    return numbered || group;
}

// The .DB for `label` among a folder's entries ("" when there is none): the exact spelling of
// the name part wins; otherwise a single match of another case.
Result<std::string> PickDb(const std::vector<std::string>& entries, const std::string& label,
                           const std::string& dir) {
    const std::string want = Upper(label) + ".DB";
    std::vector<std::string> exact, other;
    for (const std::string& e : entries) {
        if (Upper(e) != want) continue;
        (e.compare(0, label.size(), label) == 0 ? exact : other).push_back(e);
    }
    const std::vector<std::string>& best = exact.empty() ? other : exact;
    if (best.size() > 1) return errors::AmbiguousFiles(label, dir, best[0], best[1]);
    return best.empty() ? std::string() : best[0];
}

}  // namespace

Result<TableFiles> TableFiles::Find(Env* env, const std::string& dir, const std::u16string& name) {
    TableFiles t;
    t.dir = t.given_dir = dir;
    t.label = ToUtf8(name);
    if (name.empty() || t.label.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
        t.label == "." || t.label == ".." || t.label.size() > 200) {
        return errors::BadTableName(t.label);
    }
    if (!env->IsDirectory(dir)) return errors::FolderMissing(dir);
    ASSIGN_OR_RETURN(auto entries, env->ListDir(dir));
    ASSIGN_OR_RETURN(t.db, PickDb(entries, t.label, dir));
    t.exists = !t.db.empty();
    if (!t.exists) t.db = t.label + ".DB";
    if (t.exists) {
        const std::string path = t.Path(t.db);
        auto info = env->Stat(path);
        if (!info.ok() && info.status().code() == Code::kNotFound) {
            return errors::DanglingLink(path);
        }
        if (!info.ok()) return info.status();
        if (info->type != FileType::kRegular) return NotARegularFile(path, info->type);
        if (info->symlink) {
            // The table is where the link leads: its companions, marker and journal are there.
            ASSIGN_OR_RETURN(std::string real, env->RealPath(path));
            const std::string real_name = BaseName(real);
            if (real_name.size() < 4 || Upper(real_name.substr(real_name.size() - 3)) != ".DB") {
                return errors::LinkToNoTable(path, real);
            }
            t.link = path;
            t.dir = DirName(real);
            t.db = real_name;
            ASSIGN_OR_RETURN(entries, env->ListDir(t.dir));
        }
    }
    const std::string base = t.db.substr(0, t.db.size() - 3);
    const bool lower_ext = t.db.substr(t.db.size() - 2) == "db";
    t.px = base + (lower_ext ? ".px" : ".PX");
    t.mb = base + (lower_ext ? ".mb" : ".MB");

    // The entries whose name part equals the table's ignoring case, and the spellings of that
    // name part that other .DB files of the folder use.
    const std::string ubase = Upper(base) + ".";
    std::vector<std::string> group;
    std::vector<std::string> other_tables;
    for (const std::string& e : entries) {
        if (e.size() <= ubase.size() || Upper(e.substr(0, ubase.size())) != ubase) continue;
        group.push_back(e);
        const std::string stem = e.substr(0, base.size());
        if (Upper(e.substr(ubase.size())) == "DB" && stem != base) other_tables.push_back(e);
    }
    // Per companion extension: the best candidate so far and how good it is (2: spelled as the
    // .DB is, 1: spelled otherwise and claimed by no other .DB).
    struct Pick {
        std::string name;
        int rank = 0;
    };
    std::map<std::string, Pick> picks;
    for (const std::string& e : group) {
        const std::string ext = Upper(e.substr(ubase.size()));
        if (ext != "PX" && ext != "MB" && ext != "VAL" && !IsSecondaryExt(ext)) continue;
        const std::string stem = e.substr(0, base.size());
        int rank = 2;
        if (stem != base) {
            bool claimed = false;
            for (const std::string& o : other_tables)
                claimed |= o.compare(0, base.size(), stem) == 0;
            if (claimed) continue;  // another table's own file
            if (!other_tables.empty()) {
                return errors::CompanionOfTwoTables(e, t.db, other_tables[0], t.dir);
            }
            rank = 1;
        }
        Pick& p = picks[ext];
        if (rank < p.rank) continue;
        if (rank == p.rank) return errors::AmbiguousFiles(t.label, t.dir, p.name, e);
        p = Pick{e, rank};
    }
    for (const auto& [ext, p] : picks) {
        if (ext == "PX") {
            t.px = p.name;
        } else if (ext == "MB") {
            t.mb = p.name;
        } else {
            t.others.push_back(p.name);
            if (IsSecondaryExt(ext)) t.secondary.push_back(p.name);
            t.has_secondary |= IsSecondaryExt(ext);
        }
    }
    t.marker = t.db + ".j2p-marker";
    t.journal = t.db + ".j2p-journal";
    const std::string released = t.marker + kReleasedMarkerInfix;
    for (const std::string& e : entries) {
        if (e.compare(0, released.size(), released) == 0) t.released.push_back(e);
    }
    return t;
}

Status TableFiles::CheckSingleNames(Env* env) const {
    for (const std::string* name : {&db, &px, &mb}) {
        const std::string path = Path(*name);
        auto info = env->Stat(path);
        if (!info.ok()) {
            if (info.status().code() == Code::kNotFound) continue;  // the caller checks presence
            return info.status();
        }
        if (info->type != FileType::kRegular) continue;  // refused where it is opened
        if (info->links > 1) return errors::SecondName(label, path);
        if (name != &db && info->symlink) return errors::CompanionIsLink(label, path);
    }
    return Status::Ok();
}

}  // namespace jet::paradox
