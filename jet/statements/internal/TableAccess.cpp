// Opening the tables that statements name.
#include "jet/statements/internal/TableAccess.h"

#include "base/JetName.h"
#include "base/PathText.h"
#include "base/ValueText.h"
#include "jet/statements/internal/AbsolutePath.h"
#include "jet/statements/internal/JetErrors.h"

namespace jet {
using base::Code;
using base::JetNamesEqual;
using base::Result;
using base::Status;

// A name is joined to its folder as a file name: anything that would make it a path is refused,
// a backslash too, since the folder may be shared with programs for which it separates folders.
Status CheckParadoxTableName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return errors::BadTableName(name);
    for (char16_t c : name) {
        if (c == u'/' || c == u'\\' || c == 0) return errors::BadTableName(name);
    }
    return Status::Ok();
}

std::string TableAccess::FolderOf(const sql::TableRef& ref) const {
    if (ref.source.kind == sql::Source::Kind::kParadoxFolder)
        return base::PathFromText(ref.source.path);
    return folder_;
}

Status TableAccess::CheckFolder(const std::string& folder) const {
    if (!env_->IsDirectory(folder)) return errors::FolderMissing(folder);
    return Status::Ok();
}

Result<std::unique_ptr<paradox::Table>> TableAccess::OpenParadox(
    const sql::TableRef& ref, paradox::Table::Access access) const {
    RETURN_IF_ERROR(CheckParadoxTableName(ref.name));
    const std::string folder = FolderOf(ref);
    // A missing folder is named as such, rather than as a table missing from it.
    RETURN_IF_ERROR(CheckFolder(folder));
    auto table = paradox::Table::Open(env_, folder, ref.name, access);
    if (!table.ok() && table.status().code() == Code::kNotFound) {
        return errors::TableMissingInFolder(ref.name, folder);
    }
    return table;
}

Result<std::unique_ptr<mdb::Database>> TableAccess::OpenJet(const sql::TableRef& ref) const {
    const std::string path = base::PathFromText(ref.source.path);
    // A relative path is named as written and as the current folder makes it, so that a user who
    // did not choose that folder learns where the file was looked for.
    auto missing = [&path] {
        const Result<std::string> full = AbsolutePath(path);
        return errors::JetFileMissing(path, full.ok() ? *full : path);
    };
    auto db = mdb::Database::Open(env_, path);
    if (!db.ok() && db.status().code() == Code::kNotFound) return missing();
    return db;
}

bool TableAccess::SameParadoxTable(const sql::TableRef& a, const sql::TableRef& b) const {
    if (a.source.kind == sql::Source::Kind::kJetFile ||
        b.source.kind == sql::Source::Kind::kJetFile) {
        return false;
    }
    // By the files reached, so that a link is seen as its table and two tables whose names
    // differ only in case as two.
    auto same = paradox::Table::SameTable(env_, FolderOf(a), a.name, FolderOf(b), b.name);
    if (same.ok()) return *same;
    // Where the files cannot be compared, the names are, as Jet compares names.
    return JetNamesEqual(a.name, b.name) && FolderOf(a) == FolderOf(b);
}

}  // namespace jet
