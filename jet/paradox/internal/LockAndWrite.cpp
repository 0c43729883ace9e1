// How each statement gets at the table: the lock, the playback of a journal a crash left, the
// header read again, and the start and commit of a write.
#include <algorithm>

#include "jet/paradox/internal/Companions.h"
#include "jet/paradox/internal/Journal.h"
#include "jet/paradox/internal/ParadoxErrors.h"
#include "jet/paradox/internal/TableImpl.h"
#include "jet/paradox/internal/WritePreflight.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::File;
using base::FromUtf8;
using base::LockKind;
using base::OpenMode;
using base::Result;
using base::Status;
using base::TextCodec;

Result<TableHeader> ReadHeaderSettled(Env* env, const TableFiles& files) {
    return Settled<TableHeader>(env, files, [&]() -> Result<TableHeader> {
        ASSIGN_OR_RETURN(auto db, env->Open(files.Path(files.db), OpenMode::kRead));
        return ReadTableHeader(*db);
    });
}

Result<std::unique_ptr<Shape>> Shape::Make(TableHeader h, const std::string& label) {
    auto s = std::make_unique<Shape>();
    s->header = std::move(h);
    ASSIGN_OR_RETURN(s->codec, TextCodec::ForCodePage(s->header.schema.code_page));
    s->records = std::make_unique<RecordCodec>(s->header, *s->codec, label);
    return s;
}

Result<std::unique_ptr<TableLock>> TableImpl::Lock(LockKind kind) {
    return TableLock::Take(env_, files_, kind, timeout_);
}

Status TableImpl::SettleJournal(Status* stale) {
    // A journal judged to belong to other files may only have met sizes a share client still
    // keeps from before the interrupted write (Settled): on a network mount it is judged again.
    const int tries = env_->LocksMayStayLocal(files_.dir) ? 30 : 1;
    auto r = Journal::Recover(env_, files_.dir, files_.journal);
    for (int i = 1; i < tries && r.ok() && r->outcome == Journal::Outcome::kForeign; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r = Journal::Recover(env_, files_.dir, files_.journal);
    }
    if (!r.ok()) return errors::RecoveryFailed(files_.label, r.status());
    if (r->outcome == Journal::Outcome::kForeign)
        *stale = errors::StaleJournal(files_.label, files_.Path(files_.journal), r->why);
    return Status::Ok();
}

Status TableImpl::ReadDespiteJournal(const Status& why) {
    ASSIGN_OR_RETURN(bool as_before, Journal::LeftAsBefore(env_, files_.dir, files_.journal));
    if (as_before) return Status::Ok();
    // The file to name: the first of the table's files, or its folder, that cannot be written.
    std::string blocked = files_.dir;
    for (const std::string* name : {&files_.db, &files_.px, &files_.mb}) {
        const std::string path = files_.Path(*name);
        if (env_->Exists(path) && !env_->CanAccess(path, true)) {
            blocked = path;
            break;
        }
    }
    return errors::JournalNeedsWriting(files_.label, blocked, why);
}

Result<std::unique_ptr<TableLock>> TableImpl::Acquire(LockKind kind) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSIGN_OR_RETURN(auto lock, Lock(kind));
        if (Journal::There(env_, files_.dir, files_.journal)) {
            Status stale;
            if (kind == LockKind::kExclusive) {
                RETURN_IF_ERROR(SettleJournal(&stale));
                if (!stale.ok()) return stale;
            } else {
                // A journal nobody holds (a writer would hold the lock): played back under the
                // exclusive lock, then the shared one is taken again.
                lock.reset();
                auto ex = Lock(LockKind::kExclusive);
                Status settled = ex.ok() ? SettleJournal(&stale) : ex.status();
                if (ex.ok()) ex->reset();
                if (settled.ok() && stale.ok()) continue;
                if (settled.code() == Code::kInUse) return settled;
                ASSIGN_OR_RETURN(lock, Lock(LockKind::kShared));
                // A journal of other files: reading goes on with the files there now. One that
                // cannot be played back here (a file or the folder that this user cannot
                // write): reading goes on only while the files still read as before the write.
                if (!settled.ok()) RETURN_IF_ERROR(ReadDespiteJournal(settled));
            }
        }
        ASSIGN_OR_RETURN(TableHeader h, ReadHeaderSettled(env_, files_));
        RETURN_IF_ERROR(lock->CheckUnchanged());
        if (!shape_ || h.schema.code_page != shape_->header.schema.code_page) {
            ASSIGN_OR_RETURN(shape_, Shape::Make(std::move(h), files_.label));
        } else {
            shape_->header = std::move(h);
        }
        return lock;
    }
    return errors::TableInUse(files_.label, files_.Path(files_.db));
}

Result<std::unique_ptr<Write>> TableImpl::BeginWrite(bool load_chain) {
    if (access_ != Access::kWrite) {
        return errors::OpenedReadOnly(files_.label);
    }
    // Refusals about the folder and the files come before the lock, so that they are given as
    // they are, whatever a lock of files that cannot be written would say.
    RETURN_IF_ERROR(CheckWriteAllowed(env_, files_, shape_->header.schema));
    auto w = std::make_unique<Write>();
    ASSIGN_OR_RETURN(w->lock, Acquire(LockKind::kExclusive));
    // The directory is listed again: secondary indexes may have appeared since the open.
    ASSIGN_OR_RETURN(TableFiles now,
                     TableFiles::Find(env_, files_.given_dir, FromUtf8(files_.label)));
    if (now.has_secondary) {
        return errors::SecondaryIndexes(files_.label, now.secondary);
    }
    const TableHeader& h = shape_->header;
    RETURN_IF_ERROR(CheckWriteProtection(files_, h));
    if (h.schema.key_fields > 0 && h.raw[0x29] != 0) {
        for (int i = 0; i < h.schema.key_fields; ++i) {
            if (h.schema.fields[i].type == FieldType::kAlpha) {
                return errors::UnsupportedSortOrder(files_.label);
            }
        }
    }
    RETURN_IF_ERROR(Settled<bool>(env_, files_, [&]() -> Result<bool> {
                        RETURN_IF_ERROR(CheckCompanions(env_, files_, h));
                        return true;
                    }).status());
    w->header = h;
    ASSIGN_OR_RETURN(w->tx, WriteTransaction::Begin(env_, files_, h, HasBlobs(h.schema)));
    w->editor =
        std::make_unique<TableEditor>(w->header, *w->tx, files_.Path(files_.db), KeyBytes());
    if (load_chain) RETURN_IF_ERROR(w->editor->Load());
    return w;
}

Status TableImpl::FinishWrite(Write& w, bool trim) {
    w.editor->StoreCounters();
    std::vector<std::uint8_t> px;
    const bool keyed = w.header.schema.key_fields > 0;
    if (keyed) px = w.editor->PrimaryIndexFile();
    RETURN_IF_ERROR(
        w.tx->Commit(w.header, keyed ? &px : nullptr, trim || w.header.num_records == 0));
    shape_->header = w.header;
    return Status::Ok();
}

}  // namespace jet::paradox
