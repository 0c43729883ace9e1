// The table's life: Open, Create, SameTable and Drop. What each statement does once the table
// is open is TableImpl's (internal/TableImpl.h).
#include "jet/paradox/ParadoxTable.h"

#include <chrono>

#include "base/TextCodec.h"
#include "jet/paradox/internal/BlobFile.h"
#include "jet/paradox/internal/Journal.h"
#include "jet/paradox/internal/ParadoxErrors.h"
#include "jet/paradox/internal/PrimaryIndex.h"
#include "jet/paradox/internal/TableFiles.h"
#include "jet/paradox/internal/TableHeader.h"
#include "jet/paradox/internal/TableImpl.h"
#include "jet/paradox/internal/TableLock.h"
#include "jet/paradox/internal/TableMarker.h"
#include "jet/paradox/internal/WritePreflight.h"

namespace jet::paradox {
using base::Env;
using base::FileInfo;
using base::LockKind;
using base::OpenMode;
using base::Result;
using base::Status;
using base::TextCodec;

namespace {

// The suffix of the files a create writes before they take their names.
constexpr const char* kNewSuffix = ".j2p-new";

Status NotFound(const TableFiles& f) { return errors::TableMissing(f.label, f.dir); }

// Writes `bytes` to dir/name through a temporary file made durable before it is renamed (made
// exclusively: a symbolic link planted at its name is refused, never followed).
Status WriteTemp(Env* env, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ASSIGN_OR_RETURN(auto f, env->Open(path, OpenMode::kCreateNew));
    RETURN_IF_ERROR(f->WriteAt(0, bytes.data(), bytes.size()));
    return f->Sync();
}

}  // namespace

Result<std::unique_ptr<Table>> Table::Open(Env* env, const std::string& dir,
                                           const std::u16string& name, Access access,
                                           int lock_timeout_ms) {
    ASSIGN_OR_RETURN(TableFiles files, TableFiles::Find(env, dir, name));
    if (!files.exists) return NotFound(files);
    RETURN_IF_ERROR(CheckReadable(env, files, files.db));
    if (access == Access::kWrite) RETURN_IF_ERROR(CheckFileWritable(env, files, files.db));
    auto t = std::make_unique<TableImpl>(env, files, access, lock_timeout_ms);
    auto lock = t->Acquire(LockKind::kShared);
    if (!lock.ok() && lock.status().code() == base::Code::kNotFound)
        return Status(base::Code::kIoError, lock.status().message());  // not "no such table"
    RETURN_IF_ERROR(lock.status());
    return std::unique_ptr<Table>(std::move(t));
}

Status Table::Create(Env* env, const std::string& dir, const std::u16string& name,
                     const TableSchema& schema, int lock_timeout_ms) {
    ASSIGN_OR_RETURN(TableFiles files, TableFiles::Find(env, dir, name));
    if (files.exists) {
        return errors::TableExists(files.label, dir);
    }
    for (int i = 0; i < schema.key_fields && i < static_cast<int>(schema.fields.size()); ++i) {
        if (IsBlobType(schema.fields[i].type)) {
            return errors::BlobKey(schema.fields[i].name);
        }
    }
    ASSIGN_OR_RETURN(auto codec, TextCodec::ForCodePage(schema.code_page));
    ASSIGN_OR_RETURN(TableHeader h, BuildTableHeader(schema, name, *codec));
    RETURN_IF_ERROR(CheckCreateAllowed(env, files, files.Path(files.db + kNewSuffix)));
    // No .DB to lock yet: the marker alone keeps other creators (and writers of a table made
    // meanwhile) out. It takes the folder's permissions, so that anyone who may create tables
    // there may clear it after a crash.
    ASSIGN_OR_RETURN(base::FileInfo folder, env->Stat(dir));
    ASSIGN_OR_RETURN(auto marker,
                     TableMarker::Take(env, files, &folder,
                                       std::chrono::steady_clock::now() +
                                           std::chrono::milliseconds(lock_timeout_ms)));
    // Under the marker, nobody else may have created it meanwhile.
    ASSIGN_OR_RETURN(files, TableFiles::Find(env, dir, name));
    if (files.exists) {
        return errors::TableExists(files.label, dir);
    }
    if (Journal::There(env, files.dir, files.journal))
        RETURN_IF_ERROR(env->Remove(files.Path(files.journal)));
    const bool keyed = schema.key_fields > 0;
    const bool blobs = HasBlobs(schema);
    const std::string suffix = kNewSuffix;
    for (const std::string& f : {files.db, files.px, files.mb}) {
        // Removed unlooked-at: a symbolic link left at the name goes itself (Exists would not
        // see one that leads nowhere), and the file is made anew exclusively.
        const Status removed = env->Remove(files.Path(f + suffix));
        if (!removed.ok() && removed.code() != base::Code::kNotFound) return removed;
    }
    if (keyed)
        RETURN_IF_ERROR(WriteTemp(env, files.Path(files.px + suffix), BuildPrimaryIndex(h, {})));
    if (blobs)
        RETURN_IF_ERROR(WriteTemp(env, files.Path(files.mb + suffix), BlobFile::NewHeader()));
    RETURN_IF_ERROR(WriteTemp(env, files.Path(files.db + suffix), h.raw));
    // The new .DB stands under its temporary name before any companion takes its own: so a .PX
    // or .MB found beside it after a crash is known to be this create's (CheckCreateAllowed).
    RETURN_IF_ERROR(env->SyncDir(dir));
    // Companions first, the .DB last: the table exists once its .DB does. A .PX or .MB that
    // stands here already is an unfinished create's.
    if (keyed) {
        RETURN_IF_ERROR(env->Rename(files.Path(files.px + suffix), files.Path(files.px)));
    } else if (env->Exists(files.Path(files.px))) {
        RETURN_IF_ERROR(env->Remove(files.Path(files.px)));
    }
    if (blobs) {
        RETURN_IF_ERROR(env->Rename(files.Path(files.mb + suffix), files.Path(files.mb)));
    } else if (env->Exists(files.Path(files.mb))) {
        RETURN_IF_ERROR(env->Remove(files.Path(files.mb)));
    }
    RETURN_IF_ERROR(env->SyncDir(dir));
    RETURN_IF_ERROR(env->Rename(files.Path(files.db + suffix), files.Path(files.db)));
    return env->SyncDir(dir);
}

Result<bool> Table::SameTable(Env* env, const std::string& dir_a, const std::u16string& a,
                              const std::string& dir_b, const std::u16string& b) {
    ASSIGN_OR_RETURN(TableFiles fa, TableFiles::Find(env, dir_a, a));
    ASSIGN_OR_RETURN(TableFiles fb, TableFiles::Find(env, dir_b, b));
    // A table that does not exist is the same as no other, itself included; this is an answer and
    // not an error.
    if (!fa.exists || !fb.exists) return false;
    ASSIGN_OR_RETURN(FileInfo ia, env->Stat(fa.Path(fa.db)));
    ASSIGN_OR_RETURN(FileInfo ib, env->Stat(fb.Path(fb.db)));
    // Compares the files and not their names, so two hard links to one .DB count as the same
    // table. The device is needed because inode numbers repeat between file systems.
    return ia.device == ib.device && ia.inode == ib.inode;
}

Status Table::Drop(Env* env, const std::string& dir, const std::u16string& name,
                   int lock_timeout_ms) {
    ASSIGN_OR_RETURN(TableFiles files, TableFiles::Find(env, dir, name));
    if (!files.exists) return NotFound(files);
    if (!files.link.empty()) {
        // Through a link, the table's files belong to another folder or name: removing them
        // from here would surprise whoever keeps them there.
        return errors::DropThroughLink(files.label, files.link);
    }
    RETURN_IF_ERROR(CheckDropAllowed(env, files));
    ASSIGN_OR_RETURN(auto lock, TableLock::Take(env, files, LockKind::kExclusive, lock_timeout_ms));
    // The .DB goes first: from then on the table is gone, whatever happens to the rest. It is
    // closed first (a share refuses to remove an open file); the marker keeps others out.
    lock->CloseTable();
    RETURN_IF_ERROR(env->Remove(files.Path(files.db)));
    RETURN_IF_ERROR(env->SyncDir(dir));
    std::vector<std::string> family = files.others;
    // The lock file of this engine's earlier builds goes with its table.
    family.insert(family.end(), {files.px, files.mb, files.journal, files.db + ".j2p-lock"});
    for (const std::string& name : family) {
        if (env->Exists(files.Path(name))) RETURN_IF_ERROR(env->Remove(files.Path(name)));
    }
    return env->SyncDir(dir);
}

}  // namespace jet::paradox
