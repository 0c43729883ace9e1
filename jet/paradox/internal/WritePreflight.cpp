// The checks before a write, and opening a table's file with a clear message.
#include "jet/paradox/internal/WritePreflight.h"

#include <vector>

#include "jet/paradox/internal/ForeignLocks.h"
#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::File;
using base::FileType;
using base::OpenMode;
using base::Result;
using base::Status;

namespace {

// How messages call the file `name` of the table.
errors::FileKind KindOf(const TableFiles& files, const std::string& name) {
    if (name == files.px) return errors::FileKind::kIndex;
    if (name == files.mb) return errors::FileKind::kMemo;
    return errors::FileKind::kTable;
}

Status CheckFolderWritable(Env* env, const TableFiles& files) {
    if (!env->CanAccess(files.dir, true)) return errors::FolderNotWritable(files.label, files.dir);
    return Status::Ok();
}

// Whether the .DB's header says the table is write-protected; false when it cannot be read.
bool HeaderSaysProtected(Env* env, const TableFiles& files) {
    auto f = env->Open(files.Path(files.db), OpenMode::kRead);
    if (!f.ok()) return false;
    auto h = ReadTableHeader(**f);
    return h.ok() && h->write_protected;
}

}  // namespace

Status CheckWriteAllowed(Env* env, const TableFiles& files, const TableSchema& schema) {
    RETURN_IF_ERROR(CheckForeignLocks(env, files));
    RETURN_IF_ERROR(CheckFolderWritable(env, files));
    RETURN_IF_ERROR(CheckFileWritable(env, files, files.db));
    if (schema.key_fields > 0) RETURN_IF_ERROR(CheckFileWritable(env, files, files.px));
    if (HasBlobs(schema)) RETURN_IF_ERROR(CheckFileWritable(env, files, files.mb));
    return Status::Ok();
}

Status CheckWriteProtection(const TableFiles& files, const TableHeader& header) {
    if (header.write_protected) return errors::WriteProtected(files.label, files.Path(files.db));
    return Status::Ok();
}

Status CheckCreateAllowed(Env* env, const TableFiles& files, const std::string& unfinished_db) {
    RETURN_IF_ERROR(CheckForeignLocks(env, files));
    RETURN_IF_ERROR(CheckFolderWritable(env, files));
    std::vector<std::string> taken;
    if (!env->Exists(unfinished_db)) {
        for (const std::string& name : {files.px, files.mb}) {
            if (env->Exists(files.Path(name))) taken.push_back(name);
        }
    }
    taken.insert(taken.end(), files.others.begin(), files.others.end());
    if (!taken.empty()) return errors::NameTaken(files.label, files.dir, taken);
    return Status::Ok();
}

Status CheckDropAllowed(Env* env, const TableFiles& files) {
    RETURN_IF_ERROR(CheckForeignLocks(env, files));
    RETURN_IF_ERROR(CheckFolderWritable(env, files));
    if (HeaderSaysProtected(env, files))
        return errors::WriteProtected(files.label, files.Path(files.db));
    return Status::Ok();
}

Status CheckFileWritable(Env* env, const TableFiles& files, const std::string& name) {
    const std::string path = files.Path(name);
    // What is not there, or not a regular file, CheckCompanions and the opens refuse.
    auto info = env->Stat(path);
    if (!info.ok() || info->type != FileType::kRegular) return Status::Ok();
    RETURN_IF_ERROR(CheckReadable(env, files, name));
    if (!env->CanAccess(path, true))
        return errors::FileNotWritable(files.label, KindOf(files, name), path, false);
    // Some mounts answer access(2) from modes of their own: a file the server keeps read-only
    // (or another program holds open against writers) passes it there and is refused only when
    // opened for writing. Opening it so changes nothing.
    auto probe = env->Open(path, OpenMode::kReadWrite);
    if (!probe.ok() && probe.status().code() == Code::kIoError)
        return errors::FileNotWritable(files.label, KindOf(files, name), path, true);
    return probe.ok() ? Status::Ok() : probe.status();
}

Status CheckReadable(Env* env, const TableFiles& files, const std::string& name) {
    const std::string path = files.Path(name);
    if (!env->CanAccess(path, false) && env->Exists(path))
        return errors::FileUnreadable(files.label, KindOf(files, name), path);
    return Status::Ok();
}

Result<std::unique_ptr<File>> OpenToRead(Env* env, const TableFiles& files,
                                         const std::string& name) {
    const std::string path = files.Path(name);
    auto f = env->Open(path, OpenMode::kRead);
    if (!f.ok() && f.status().code() == Code::kIoError && env->Exists(path) &&
        !env->CanAccess(path, false)) {
        return errors::FileUnreadable(files.label, KindOf(files, name), path);
    }
    return f;
}

}  // namespace jet::paradox
