// Finding other Paradox programs' lock files beside a table.
#include "jet/paradox/internal/ForeignLocks.h"

#include <cctype>

#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::Env;
using base::Status;

namespace {

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Refuses the write when `dir` holds lock files of `table_base`.
Status CheckFolder(Env* env, const std::string& dir, const std::string& table_base,
                   const std::string& label) {
    ASSIGN_OR_RETURN(auto entries, env->ListDir(dir));
    std::vector<std::string> found = ForeignLocksAmong(entries, table_base);
    if (!found.empty()) return errors::ForeignLockFiles(label, dir, found);
    return Status::Ok();
}

}  // namespace

std::vector<std::string> ForeignLocksAmong(const std::vector<std::string>& entries,
                                           const std::string& table_base) {
    std::vector<std::string> out;
    for (const std::string& e : entries) {
        if (SameIgnoringAsciiCase(e, "PDOXUSRS.LCK") || SameIgnoringAsciiCase(e, "PARADOX.LCK") ||
            SameIgnoringAsciiCase(e, table_base + ".LCK")) {
            out.push_back(e);
        }
    }
    return out;
}

Status CheckForeignLocks(Env* env, const TableFiles& files) {
    RETURN_IF_ERROR(
        CheckFolder(env, files.dir, files.db.substr(0, files.db.size() - 3), files.label));
    // A program that reached the table through the same link keeps its files where the link is.
    if (!files.link.empty()) {
        const std::string link = base::BaseName(files.link);
        RETURN_IF_ERROR(
            CheckFolder(env, files.given_dir, link.substr(0, link.size() - 3), files.label));
    }
    return Status::Ok();
}

}  // namespace jet::paradox
