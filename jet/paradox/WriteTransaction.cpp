// The write protocol of a table change; see Journal.h and FORMAT.md.
#include "jet/paradox/WriteTransaction.h"

#include <algorithm>

#include "jet/paradox/Companions.h"
#include "jet/paradox/TableFiles.h"

namespace jet::paradox {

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
    ASSIGN_OR_RETURN(t->db_, env->Open(files.Path(files.db), OpenMode::kReadWrite));
    RETURN_IF_ERROR(t->db_->Size(&t->orig_db_size_));
    // Blocks past the header's count are left over from a write that never committed.
    const std::uint64_t used =
        header.BlockOffset(static_cast<std::uint32_t>(header.file_blocks) + 1);
    if (t->orig_db_size_ > used) {
        RETURN_IF_ERROR(t->db_->Truncate(used));
        t->orig_db_size_ = used;
    }
    t->db_end_ = t->orig_db_size_;
    if (env->Exists(files.Path(files.px))) {
        ASSIGN_OR_RETURN(auto px, env->Open(files.Path(files.px), OpenMode::kRead));
        std::uint64_t size = 0;
        RETURN_IF_ERROR(px->Size(&size));
        t->orig_px_size_ = size;
    }
    if (needs_blobs) {
        const std::string mb = files.Path(files.mb);
        if (env->Exists(mb)) {
            ASSIGN_OR_RETURN(auto f, env->Open(mb, OpenMode::kReadWrite));
            std::uint64_t size = 0;
            RETURN_IF_ERROR(f->Size(&size));
            t->orig_mb_size_ = size;
            t->blobs_ = std::make_unique<BlobFile>(std::move(f));
            RETURN_IF_ERROR(t->blobs_->CheckHeader());
        } else {
            return MissingCompanion(files, files.mb);  // never made anew: see Companions.h
        }
    }
    t->ready_ = true;
    return t;
}

WriteTransaction::~WriteTransaction() {
    if (committed_ || !ready_) return;
    if (journal_written_) {
        (void)Rollback();
        return;
    }
    // Nothing was overwritten: cut off what was added past the old ends (unreferenced anyway).
    if (db_) (void)db_->Truncate(orig_db_size_);
    if (blobs_) {
        if (orig_mb_size_ == Journal::kAbsent) {
            blobs_.reset();
            (void)env_->Remove(JoinPath(dir_, mb_name_));
        } else {
            (void)blobs_->file()->Truncate(orig_mb_size_);
        }
    }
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

Status WriteTransaction::ReadPrefix(std::uint16_t block, std::size_t n, std::uint8_t* out) {
    auto it = pending_.find(block);
    if (it != pending_.end()) {
        std::copy(it->second.bytes.begin(), it->second.bytes.begin() + n, out);
        return Status::Ok();
    }
    RETURN_IF_ERROR(WriteRunHolding(block));
    const std::uint64_t off = header_.BlockOffset(block);
    if (!existed(block)) return db_->ReadExact(off, out, n);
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
    if (at + n > ahead_.size()) return db_->ReadExact(off, out, n);  // a cut-off last block
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(at), n, out);
    return Status::Ok();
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
    db_end_ = std::max(db_end_, off + run_.size());
    Status s = db_->WriteAt(off, run_.data(), run_.size());
    run_.clear();
    return s;
}

Status WriteTransaction::WriteRunHolding(std::uint16_t n) {
    if (run_.empty() || n < run_first_ || n >= run_first_ + run_.size() / header_.block_size)
        return Status::Ok();
    return WriteRun();
}

Status WriteTransaction::Rollback() {
    db_.reset();
    blobs_.reset();
    auto r = Journal::Recover(env_, dir_, journal_name_);
    return r.ok() ? Status::Ok() : r.status();
}

Status WriteTransaction::Commit(const TableHeader& header, const std::vector<std::uint8_t>* px,
                                bool trim) {
    Status s = CommitSteps(header, px, trim);
    if (!s.ok() && journal_written_ && !committed_) {
        // Put the files back now; should that fail too, the next open plays the journal back.
        (void)Rollback();
        committed_ = true;
    }
    return s;
}

Status WriteTransaction::CommitSteps(const TableHeader& header, const std::vector<std::uint8_t>* px,
                                     bool trim) {
    RETURN_IF_ERROR(WriteRun());
    // 1. What will be overwritten, as it is now.
    std::vector<Journal::Region> regions;
    {
        Journal::Region r;
        r.bytes.resize(header_.header_size);
        RETURN_IF_ERROR(db_->ReadExact(0, r.bytes.data(), r.bytes.size()));
        regions.push_back(std::move(r));
    }
    for (const auto& [n, block] : pending_) {
        if (!existed(n)) continue;
        Journal::Region r;
        r.offset = header_.BlockOffset(n);
        r.bytes.resize(header_.block_size);
        RETURN_IF_ERROR(db_->ReadExact(r.offset, r.bytes.data(), r.bytes.size()));
        regions.push_back(std::move(r));
    }
    const std::string px_path = JoinPath(dir_, px_name_);
    if (px && orig_px_size_ != Journal::kAbsent && orig_px_size_ > 0) {
        ASSIGN_OR_RETURN(auto f, env_->Open(px_path, OpenMode::kRead));
        Journal::Region r;
        r.file = 1;
        r.bytes.resize(orig_px_size_);
        RETURN_IF_ERROR(f->ReadExact(0, r.bytes.data(), r.bytes.size()));
        regions.push_back(std::move(r));
    }
    // 2. What was added past the old ends is made durable before anything is overwritten.
    RETURN_IF_ERROR(db_->Sync());
    if (blobs_) RETURN_IF_ERROR(blobs_->file()->Sync());
    if (orig_mb_size_ == Journal::kAbsent && blobs_) RETURN_IF_ERROR(env_->SyncDir(dir_));
    // 3. The journal.
    journal_written_ = true;
    RETURN_IF_ERROR(Journal::Write(env_, dir_, journal_name_, {db_name_, px_name_, mb_name_},
                                   {orig_db_size_, orig_px_size_, orig_mb_size_}, regions));
    // 4. The changes in place.
    for (const auto& [n, block] : pending_) {
        RETURN_IF_ERROR(
            db_->WriteAt(header_.BlockOffset(n), block.bytes.data(), block.bytes.size()));
    }
    RETURN_IF_ERROR(db_->WriteAt(0, header.raw.data(), header.raw.size()));
    RETURN_IF_ERROR(db_->Sync());
    if (px) {
        ASSIGN_OR_RETURN(
            auto f, env_->Open(px_path, orig_px_size_ == Journal::kAbsent ? OpenMode::kCreate
                                                                          : OpenMode::kReadWrite));
        RETURN_IF_ERROR(f->WriteAt(0, px->data(), px->size()));
        RETURN_IF_ERROR(f->Truncate(px->size()));
        RETURN_IF_ERROR(f->Sync());
        if (orig_px_size_ == Journal::kAbsent) RETURN_IF_ERROR(env_->SyncDir(dir_));
    }
    // 5. The commit point.
    RETURN_IF_ERROR(Journal::Commit(env_, dir_, journal_name_));
    committed_ = true;
    if (trim) {
        // Past the commit, the tail is unreferenced: losing the cut in a crash does no harm.
        (void)db_->Truncate(header.BlockOffset(static_cast<std::uint32_t>(header.file_blocks) + 1));
        if (blobs_ && header.num_records == 0) (void)blobs_->file()->Truncate(kBlobChunk);
    }
    return Status::Ok();
}

}  // namespace jet::paradox
