// The write protocol of a table change; the states and invariants are in WriteTransaction.h,
// the journal's layout and its checks in Journal.h, the whole protocol in FORMAT.md.
#include "jet/paradox/internal/WriteTransaction.h"

#include <algorithm>
#include <cassert>

#include "base/SyncAhead.h"
#include "jet/paradox/internal/Companions.h"
#include "jet/paradox/internal/ParadoxErrors.h"
#include "jet/paradox/internal/TableFiles.h"

namespace jet::paradox {
using base::Env;
using base::File;
using base::FileId;
using base::JoinPath;
using base::OpenMode;
using base::Result;
using base::Status;

namespace {
constexpr std::uint64_t kPxHeaderBytes = 0x800;
}  // namespace

// The .MB as BlobFile sees it: every write to it lands past the file's original end, and the
// first one must wait until the journal can cut it off again (invariant 2).
class WriteTransaction::GrowthGuard final : public File {
  public:
    GrowthGuard(WriteTransaction* tx, std::unique_ptr<File> base)
        : File(base->path()), tx_(tx), base_(std::move(base)) {}

    Status ReadAt(std::uint64_t offset, void* buf, std::size_t n, std::size_t* got) override {
        return base_->ReadAt(offset, buf, n, got);
    }
    Status WriteAt(std::uint64_t offset, const void* buf, std::size_t n) override {
        RETURN_IF_ERROR(tx_->BeforeBlobGrowth());
        assert(tx_->orig_mb_size_ == Journal::kAbsent || offset >= tx_->orig_mb_size_);
        Status s = base_->WriteAt(offset, buf, n);
        if (s.ok() && tx_->orig_mb_size_ != Journal::kAbsent)
            tx_->SyncBehind(*base_, tx_->mb_ahead_, offset + n - tx_->orig_mb_size_);
        return s;
    }
    Status Size(std::uint64_t* size) override { return base_->Size(size); }
    Status Truncate(std::uint64_t size) override { return base_->Truncate(size); }
    Status Sync() override { return base_->Sync(); }
    Result<FileId> Id() override { return base_->Id(); }

  private:
    WriteTransaction* tx_;
    std::unique_ptr<File> base_;
};

Result<std::unique_ptr<WriteTransaction>> WriteTransaction::Begin(Env* env, const TableFiles& files,
                                                                  const TableHeader& header,
                                                                  bool needs_blobs) {
    std::unique_ptr<WriteTransaction> t(new WriteTransaction());
    t->env_ = env;
    t->dir_ = files.dir;
    t->db_name_ = files.db;
    t->px_name_ = files.px;
    t->mb_name_ = files.mb;
    t->journal_name_ = files.journal;
    t->header_ = header;
    t->keyed_ = header.schema.key_fields > 0;
    // Invariant 5: a journal there now is not ours, and Rollback would remove it.
    if (Journal::There(env, files.dir, files.journal)) {
        t->state_ = State::kRolledBack;
        return errors::JournalInTheWay(files.Path(files.journal));
    }
    auto db = env->Open(files.Path(files.db), OpenMode::kReadWrite);
    if (!db.ok()) {
        t->state_ = State::kRolledBack;
        return db.status();
    }
    t->db_ = std::move(*db);
    Status s = t->db_->Size(&t->orig_db_size_);
    // Blocks past the header's count are left over from a write that never committed.
    const std::uint64_t used =
        header.BlockOffset(static_cast<std::uint32_t>(header.file_blocks) + 1);
    if (s.ok() && t->orig_db_size_ > used) {
        s = t->db_->Truncate(used);
        t->orig_db_size_ = used;
    }
    t->db_end_ = t->orig_db_size_;
    if (s.ok() && t->keyed_ && env->Exists(files.Path(files.px))) {
        auto px = env->Open(files.Path(files.px), OpenMode::kRead);
        std::uint64_t size = 0;
        s = px.ok() ? (*px)->Size(&size) : px.status();
        if (s.ok()) t->orig_px_size_ = size;
    }
    if (s.ok() && needs_blobs) {
        const std::string mb = files.Path(files.mb);
        std::unique_ptr<File> f;
        if (env->Exists(mb)) {
            auto opened = env->Open(mb, OpenMode::kReadWrite);
            s = opened.ok() ? (*opened)->Size(&t->orig_mb_size_) : opened.status();
            if (s.ok()) f = std::move(*opened);
        } else {
            s = MissingCompanion(files, files.mb);  // never made anew: see Companions.h
        }
        if (f) {
            auto guard = std::make_unique<GrowthGuard>(t.get(), std::move(f));
            t->mb_ = guard.get();
            t->blobs_ = std::make_unique<BlobFile>(std::move(guard));
            if (s.ok() && t->orig_mb_size_ != Journal::kAbsent) s = t->blobs_->CheckHeader();
        }
    }
    if (!s.ok()) return s;  // the destructor rolls back what was begun
    return t;
}

WriteTransaction::~WriteTransaction() {
    if (state_ == State::kOpen || state_ == State::kGrowing || state_ == State::kJournaled)
        (void)Rollback();
}

void WriteTransaction::Enter(State next) {
    [[maybe_unused]] const State from = state_;
    assert((from == State::kOpen && (next == State::kGrowing || next == State::kJournaled ||
                                     next == State::kRolledBack || next == State::kBroken)) ||
           (from == State::kGrowing &&
            (next == State::kJournaled || next == State::kRolledBack || next == State::kBroken)) ||
           (from == State::kJournaled &&
            (next == State::kCommitted || next == State::kRolledBack || next == State::kBroken)));
    state_ = next;
    CheckInvariants();
}

void WriteTransaction::CheckInvariants() const {
    assert(state_ != State::kJournaled || journal_ != nullptr);  // invariants 1 and 4
    assert(db_end_ >= orig_db_size_);
    // Invariant 3: blocks past the old end reach the disk only through WriteRun, which moves to
    // kGrowing; existing ones only in kJournaled.
    assert(state_ != State::kOpen || db_end_ == orig_db_size_);
}

Status WriteTransaction::BeforeBlobGrowth() {
    if (state_ == State::kOpen) Enter(State::kGrowing);
    if (journal_) return Status::Ok();
    assert(state_ == State::kGrowing);
    ASSIGN_OR_RETURN(auto files, FileStates());
    journal_tried_ = true;
    ASSIGN_OR_RETURN(journal_, Journal::Start(env_, dir_, journal_name_, std::move(files)));
    return Status::Ok();
}

Result<std::vector<Journal::FileState>> WriteTransaction::FileStates() {
    std::vector<Journal::FileState> out;
    auto describe = [&](File& f, const std::string& name, std::uint64_t size,
                        std::uint64_t header_bytes) -> Status {
        Journal::FileState s;
        s.name = name;
        s.size = size;
        ASSIGN_OR_RETURN(s.id, f.Id());
        if (size != Journal::kAbsent) {
            std::string head(std::min(size, header_bytes), '\0');
            RETURN_IF_ERROR(f.ReadExact(0, head.data(), head.size()));
            s.header_bytes = static_cast<std::uint32_t>(head.size());
            s.header_hash =
                Journal::Hash(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
        }
        out.push_back(std::move(s));
        return Status::Ok();
    };
    RETURN_IF_ERROR(describe(*db_, db_name_, orig_db_size_, header_.header_size));
    if (keyed_) {
        if (orig_px_size_ == Journal::kAbsent) {
            Journal::FileState s;
            s.name = px_name_;
            out.push_back(std::move(s));
        } else {
            ASSIGN_OR_RETURN(auto px, env_->Open(JoinPath(dir_, px_name_), OpenMode::kRead));
            RETURN_IF_ERROR(describe(*px, px_name_, orig_px_size_, kPxHeaderBytes));
        }
    }
    if (mb_) RETURN_IF_ERROR(describe(*mb_, mb_name_, orig_mb_size_, kBlobChunk));
    return out;
}

Result<DataBlock*> WriteTransaction::Modify(std::uint16_t n) {
    auto it = pending_.find(n);
    if (it != pending_.end()) return &it->second;
    RETURN_IF_ERROR(WriteRunHolding(n));
    DataBlock b;
    b.bytes.swap(spare_);
    b.bytes.assign(header_.block_size, 0);
    const std::uint64_t off = header_.BlockOffset(n);
    if (off < db_end_) RETURN_IF_ERROR(db_->ReadExact(off, b.bytes.data(), b.bytes.size()));
    return &pending_.emplace(n, std::move(b)).first->second;
}

Status WriteTransaction::Read(std::uint16_t n, DataBlock& out) {
    auto it = pending_.find(n);
    if (it != pending_.end()) {
        out.bytes = it->second.bytes;
        return Status::Ok();
    }
    RETURN_IF_ERROR(WriteRunHolding(n));
    out.bytes.resize(header_.block_size);
    return db_->ReadExact(header_.BlockOffset(n), out.bytes.data(), out.bytes.size());
}

Result<const std::uint8_t*> WriteTransaction::View(std::uint16_t block, std::size_t n) {
    auto it = pending_.find(block);
    if (it != pending_.end()) return it->second.bytes.data();
    RETURN_IF_ERROR(WriteRunHolding(block));
    const std::uint64_t off = header_.BlockOffset(block);
    auto read = [&]() -> Result<const std::uint8_t*> {
        view_.resize(n);
        RETURN_IF_ERROR(db_->ReadExact(off, view_.data(), n));
        return view_.data();
    };
    if (!existed(block)) return read();
    const std::size_t bs = header_.block_size;
    if (ahead_.empty() || block < ahead_first_ || block >= ahead_first_ + ahead_.size() / bs) {
        ahead_.resize(std::min<std::uint64_t>(kRunBytes / bs * bs, orig_db_size_ - off));
        Status s = db_->ReadExact(off, ahead_.data(), ahead_.size());
        if (!s.ok()) {
            ahead_.clear();
            return s;
        }
        ahead_first_ = block;
    }
    const std::size_t at = static_cast<std::size_t>(block - ahead_first_) * bs;
    if (at + n > ahead_.size()) return read();  // a cut-off last block
    return ahead_.data() + at;
}

Status WriteTransaction::Flush(std::uint16_t n) {
    if (existed(n)) return Status::Ok();
    auto it = pending_.find(n);
    if (it == pending_.end()) return Status::Ok();
    const std::size_t bs = header_.block_size;
    if (!run_.empty() && n != run_first_ + run_.size() / bs) RETURN_IF_ERROR(WriteRun());
    if (run_.empty()) {
        run_.reserve(kRunBytes);
        run_first_ = n;
    }
    run_.insert(run_.end(), it->second.bytes.begin(), it->second.bytes.end());
    spare_.swap(it->second.bytes);
    pending_.erase(it);
    if (run_.size() + bs > kRunBytes) return WriteRun();
    return Status::Ok();
}

Status WriteTransaction::FlushNewIfMany(std::size_t limit) {
    if (pending_.size() <= limit) return Status::Ok();
    std::vector<std::uint16_t> fresh;
    for (const auto& [n, block] : pending_) {
        if (!existed(n)) fresh.push_back(n);
    }
    for (std::uint16_t n : fresh) RETURN_IF_ERROR(Flush(n));
    return Status::Ok();
}

Status WriteTransaction::WriteRun() {
    if (run_.empty()) return Status::Ok();
    const std::uint64_t off = header_.BlockOffset(run_first_);
    assert(off >= orig_db_size_);  // invariant 1: only blocks past the old end come here
    if (state_ == State::kOpen) Enter(State::kGrowing);
    db_end_ = std::max(db_end_, off + run_.size());
    Status s = db_->WriteAt(off, run_.data(), run_.size());
    // The disk starts on the run while the next ones are made, so that the commit's sync waits
    // only for the last of them rather than for the whole table. Writing back alone does not
    // flush the disk's cache, which costs as much again; once an append is long, a helper
    // syncs behind it too. Both touch only bytes past the old end (invariant 3).
    if (s.ok()) {
        db_->StartWriteBack(off, run_.size());
        SyncBehind(*db_, db_ahead_, db_end_ - orig_db_size_);
    }
    run_.clear();
    return s;
}

void WriteTransaction::SyncBehind(File& file, Ahead& ahead, std::uint64_t grown) {
    if (!ahead.tried && grown >= kSyncAheadBytes) {
        ahead.tried = true;
        ahead.sync = base::SyncAhead::Start(env_, file.path(), file, kSyncAheadBytes);
    }
    if (ahead.sync) ahead.sync->Wrote(grown);
}

void WriteTransaction::StopSyncingBehind() {
    db_ahead_.sync.reset();
    mb_ahead_.sync.reset();
}

Status WriteTransaction::WriteRunHolding(std::uint16_t n) {
    if (run_.empty() || n < run_first_ || n >= run_first_ + run_.size() / header_.block_size)
        return Status::Ok();
    return WriteRun();
}

Status WriteTransaction::Rollback() {
    Status s = RollbackSteps();
    Enter(s.ok() ? State::kRolledBack : State::kBroken);
    return s;
}

Status WriteTransaction::RollbackSteps() {
    const bool journaled = state_ == State::kJournaled;
    StopSyncingBehind();
    // What was appended goes first, so that a full disk has room again for the rest.
    if (db_end_ > orig_db_size_) RETURN_IF_ERROR(db_->Truncate(orig_db_size_));
    bool removed = false;
    if (mb_) {
        if (orig_mb_size_ == Journal::kAbsent) {
            blobs_.reset();
            mb_ = nullptr;
            const std::string mb = JoinPath(dir_, mb_name_);
            if (env_->Exists(mb)) RETURN_IF_ERROR(env_->Remove(mb));
            removed = true;
        } else {
            std::uint64_t size = 0;
            RETURN_IF_ERROR(mb_->Size(&size));
            if (size > orig_mb_size_) RETURN_IF_ERROR(mb_->Truncate(orig_mb_size_));
            if (journal_tried_) RETURN_IF_ERROR(mb_->Sync());
        }
    }
    if (journaled) {
        const int px_index = keyed_ ? 1 : -1;
        for (const Journal::Region& r : saved_) {
            if (r.file != 0) continue;
            RETURN_IF_ERROR(db_->WriteAt(r.offset, r.old_bytes.data(), r.old_bytes.size()));
        }
        if (px_written_) {
            const std::string px = JoinPath(dir_, px_name_);
            if (orig_px_size_ == Journal::kAbsent) {
                if (env_->Exists(px)) RETURN_IF_ERROR(env_->Remove(px));
                removed = true;
            } else {
                ASSIGN_OR_RETURN(auto f, env_->Open(px, OpenMode::kReadWrite));
                RETURN_IF_ERROR(f->Truncate(orig_px_size_));
                for (const Journal::Region& r : saved_) {
                    if (r.file != px_index) continue;
                    RETURN_IF_ERROR(f->WriteAt(r.offset, r.old_bytes.data(), r.old_bytes.size()));
                }
                RETURN_IF_ERROR(f->Sync());
            }
        }
    }
    if (journal_tried_) RETURN_IF_ERROR(db_->Sync());
    if (removed) RETURN_IF_ERROR(env_->SyncDir(dir_));
    // Invariant 4: only now, with every file back and synced, may the journal go.
    journal_.reset();
    if (journal_tried_ && Journal::There(env_, dir_, journal_name_))
        RETURN_IF_ERROR(Journal::Remove(env_, dir_, journal_name_));
    return Status::Ok();
}

Status WriteTransaction::Commit(const TableHeader& header, const std::vector<std::uint8_t>* px,
                                bool trim) {
    Status s = CommitSteps(header, px, trim);
    if (!s.ok() && state_ != State::kCommitted) (void)Rollback();
    return s;
}

Status WriteTransaction::CommitSteps(const TableHeader& header, const std::vector<std::uint8_t>* px,
                                     bool trim) {
    assert(state_ == State::kOpen || state_ == State::kGrowing);
    // Every new block goes to disk now, so that only existing ones remain to be written in
    // place and the .DB keeps one size while the change is journaled.
    RETURN_IF_ERROR(FlushNewIfMany(0));
    RETURN_IF_ERROR(WriteRun());
    StopSyncingBehind();  // the syncs below do the rest
    // 1. What will be overwritten, as it is now, and what will take its place.
    std::vector<Journal::Region> regions;
    {
        Journal::Region r;
        r.old_bytes.resize(header_.header_size);
        RETURN_IF_ERROR(db_->ReadExact(0, r.old_bytes.data(), r.old_bytes.size()));
        r.new_bytes = header.raw.data();
        r.new_size = header.raw.size();
        regions.push_back(std::move(r));
    }
    for (const auto& [n, block] : pending_) {
        assert(existed(n));
        Journal::Region r;
        r.offset = header_.BlockOffset(n);
        r.old_bytes.resize(header_.block_size);
        RETURN_IF_ERROR(db_->ReadExact(r.offset, r.old_bytes.data(), r.old_bytes.size()));
        r.new_bytes = block.bytes.data();
        r.new_size = block.bytes.size();
        regions.push_back(std::move(r));
    }
    const std::string px_path = JoinPath(dir_, px_name_);
    if (px && orig_px_size_ != Journal::kAbsent && orig_px_size_ > 0) {
        ASSIGN_OR_RETURN(auto f, env_->Open(px_path, OpenMode::kRead));
        Journal::Region r;
        r.file = 1;
        r.old_bytes.resize(orig_px_size_);
        RETURN_IF_ERROR(f->ReadExact(0, r.old_bytes.data(), r.old_bytes.size()));
        r.new_bytes = px->data();
        r.new_size = px->size();
        regions.push_back(std::move(r));
    }
    // 2. What was added past the old ends is made durable before anything is overwritten.
    RETURN_IF_ERROR(db_->Sync());
    std::vector<std::uint64_t> live{db_end_};
    if (keyed_) live.push_back(px ? px->size() : orig_px_size_);
    if (mb_) {
        RETURN_IF_ERROR(mb_->Sync());
        if (orig_mb_size_ == Journal::kAbsent) RETURN_IF_ERROR(env_->SyncDir(dir_));
        std::uint64_t size = 0;
        RETURN_IF_ERROR(mb_->Size(&size));
        live.push_back(size);
    }
    // 3. The journal's change record.
    if (journal_) {
        RETURN_IF_ERROR(journal_->Seal(live, regions));
    } else {
        ASSIGN_OR_RETURN(auto files, FileStates());
        journal_tried_ = true;
        ASSIGN_OR_RETURN(journal_, Journal::StartSealed(env_, dir_, journal_name_, std::move(files),
                                                        live, regions));
    }
    for (Journal::Region& r : regions) r.new_bytes = nullptr;
    saved_ = std::move(regions);
    Enter(State::kJournaled);
    // 4. The changes in place.
    for (const auto& [n, block] : pending_) {
        RETURN_IF_ERROR(
            db_->WriteAt(header_.BlockOffset(n), block.bytes.data(), block.bytes.size()));
    }
    RETURN_IF_ERROR(db_->WriteAt(0, header.raw.data(), header.raw.size()));
    RETURN_IF_ERROR(db_->Sync());
    if (px) {
        px_written_ = true;
        ASSIGN_OR_RETURN(
            auto f, env_->Open(px_path, orig_px_size_ == Journal::kAbsent ? OpenMode::kCreateNew
                                                                          : OpenMode::kReadWrite));
        RETURN_IF_ERROR(f->WriteAt(0, px->data(), px->size()));
        RETURN_IF_ERROR(f->Truncate(px->size()));
        RETURN_IF_ERROR(f->Sync());
        if (orig_px_size_ == Journal::kAbsent) RETURN_IF_ERROR(env_->SyncDir(dir_));
    }
    // 5. The commit point: the journal's name is gone. Should making that durable fail, the
    // change stays committed (nothing could protect undoing it now) and the error is reported.
    // Closed first: a share refuses to remove a file that is still open.
    journal_.reset();
    RETURN_IF_ERROR(env_->Remove(JoinPath(dir_, journal_name_)));
    Enter(State::kCommitted);
    const Status synced = env_->SyncDir(dir_);
    if (trim) {
        // Past the commit, the tail is unreferenced: losing the cut in a crash does no harm.
        (void)db_->Truncate(header.BlockOffset(static_cast<std::uint32_t>(header.file_blocks) + 1));
        if (blobs_ && header.num_records == 0) (void)blobs_->file()->Truncate(kBlobChunk);
    }
    return synced;
}

}  // namespace jet::paradox
