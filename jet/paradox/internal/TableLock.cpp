// Taking and giving back a table's lock (TableLock.h; the protocol in FORMAT.md, "Locking").
#include "jet/paradox/internal/TableLock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "jet/paradox/internal/ParadoxErrors.h"
#include "jet/paradox/internal/WritePreflight.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::LockKind;
using base::OpenMode;
using base::Result;
using base::Status;

namespace {

int MsLeft(TableMarker::Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace

Result<std::unique_ptr<TableLock>> TableLock::Take(Env* env, const TableFiles& files, LockKind kind,
                                                   int timeout_ms) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    const std::string path = files.Path(files.db);
    const bool exclusive = kind == LockKind::kExclusive;
    std::unique_ptr<TableLock> lock(new TableLock());
    lock->env_ = env;
    lock->kind_ = kind;
    lock->label_ = files.label;
    lock->db_path_ = path;
    for (;;) {
        auto db = env->Open(path, exclusive ? OpenMode::kReadWrite : OpenMode::kRead);
        if (!db.ok()) {
            if (exclusive && db.status().code() != Code::kNotFound)
                RETURN_IF_ERROR(CheckFileWritable(env, files, files.db));
            return db.status();
        }
        Status locked = (*db)->Lock(kLockOffset, 1, kind, MsLeft(deadline));
        if (locked.code() == Code::kInUse) return errors::TableInUse(files.label, path);
        RETURN_IF_ERROR(locked);
        // L2: the lock guards the file the name has now, or it guards nothing.
        ASSIGN_OR_RETURN(base::FileId id, (*db)->Id());
        if (id.known()) {
            ASSIGN_OR_RETURN(base::FileInfo named, env->Stat(path));
            if (named.inode != id.inode || named.device != id.device) {
                if (std::chrono::steady_clock::now() >= deadline)
                    return errors::TableInUse(files.label, path);
                continue;
            }
        }
        ASSIGN_OR_RETURN(lock->info_, (*db)->Info());
        lock->db_ = std::move(*db);
        break;
    }
    if (exclusive || env->LocksMayStayLocal(files.dir)) {
        // L3, L4.
        auto marker = TableMarker::Take(env, files, &lock->info_, deadline);
        if (marker.ok()) {
            lock->marker_ = std::move(*marker);
            return lock;
        }
        if (exclusive && marker.status().code() != Code::kInUse &&
            !env->CanAccess(files.dir, true)) {
            return errors::FolderNotWritable(files.label, files.dir);
        }
        // A reader in a folder it cannot write reads as a reader of a local disk does.
        if (exclusive || marker.status().code() == Code::kInUse) return marker.status();
    }
    // L4: a reader waits while someone else holds the marker. The .DB's state is noted before
    // each look, so that a writer who comes after the look changes what CheckUnchanged sees.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        ASSIGN_OR_RETURN(lock->info_, lock->db_->Info());
        ASSIGN_OR_RETURN(TableMarker::Seen seen, TableMarker::Look(env, files, false));
        // Something else in the marker's place is no writer's (writers refuse to start); a
        // marker being made belongs to a writer that has not written yet, whose first change
        // CheckUnchanged will see.
        if (seen.not_marker || (seen.holder != TableMarker::Holder::kLive &&
                                seen.holder != TableMarker::Holder::kElsewhere))
            return lock;
        if (std::chrono::steady_clock::now() >= deadline) return TableMarker::InUse(files, seen);
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(50)) pause *= 2;
    }
}

TableLock::~TableLock() {
    marker_.reset();  // L6
    db_.reset();
}

Status TableLock::CheckUnchanged() {
    if (kind_ == LockKind::kExclusive || marker_ || !db_) return Status::Ok();
    ASSIGN_OR_RETURN(base::FileInfo now, db_->Info());
    if (now.size != info_.size || now.mtime_ns != info_.mtime_ns)
        return errors::ChangedWhileRead(label_, db_path_);
    return Status::Ok();
}

void TableLock::CloseTable() { db_.reset(); }

}  // namespace jet::paradox
