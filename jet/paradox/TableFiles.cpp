// Case-insensitive lookup of a table's files.
#include "jet/paradox/TableFiles.h"

#include <cctype>

#include "base/TextCodec.h"
#include "jet/Foundation.h"
#include "jet/paradox/ParadoxErrors.h"

namespace jet::paradox {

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

}  // namespace

Result<TableFiles> TableFiles::Find(Env* env, const std::string& dir, const std::u16string& name) {
    TableFiles t;
    t.dir = dir;
    t.label = ToUtf8(name);
    if (name.empty() || t.label.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
        t.label == "." || t.label == ".." || t.label.size() > 200) {
        return errors::BadTableName(t.label);
    }
    if (!env->IsDirectory(dir)) return errors::FolderMissing(dir);
    ASSIGN_OR_RETURN(auto entries, env->ListDir(dir));
    const std::string want = Upper(t.label);
    std::string base = t.label;
    bool lower_ext = false;
    for (const std::string& e : entries) {
        if (Upper(e) == want + ".DB" && (!t.exists || e == t.label + ".DB")) {
            t.exists = true;
            t.db = e;
            base = e.substr(0, e.size() - 3);
            lower_ext = e.substr(e.size() - 2) == "db";
        }
    }
    if (!t.exists) t.db = base + ".DB";
    t.px = base + (lower_ext ? ".px" : ".PX");
    t.mb = base + (lower_ext ? ".mb" : ".MB");
    const std::string ubase = Upper(base);
    for (const std::string& e : entries) {
        const std::string ue = Upper(e);
        if (ue.size() < ubase.size() + 3 || ue.size() > ubase.size() + 4 ||
            ue.compare(0, ubase.size() + 1, ubase + ".") != 0) {
            continue;
        }
        const std::string ext = ue.substr(ubase.size() + 1);
        if (ext == "PX") t.px = e;
        if (ext == "MB") t.mb = e;
        if (IsSecondaryExt(ext)) t.has_secondary = true;
    }
    t.lock = t.db + ".j2p-lock";
    t.journal = t.db + ".j2p-journal";
    return t;
}

}  // namespace jet::paradox
