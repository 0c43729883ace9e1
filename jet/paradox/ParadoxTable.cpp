// The table engine behind ParadoxTable.h: opening, locking, scanning and every write, each
// write one WriteTransaction.
#include "jet/paradox/ParadoxTable.h"

#include <algorithm>
#include <cstring>

#include "base/TextCodec.h"
#include "base/ValueText.h"
#include "jet/paradox/internal/BlobFile.h"
#include "jet/paradox/internal/Companions.h"
#include "jet/paradox/internal/DataBlock.h"
#include "jet/paradox/internal/Journal.h"
#include "jet/paradox/internal/ParadoxErrors.h"
#include "jet/paradox/internal/PrimaryIndex.h"
#include "jet/paradox/internal/RecordCodec.h"
#include "jet/paradox/internal/TableEditor.h"
#include "jet/paradox/internal/TableFiles.h"
#include "jet/paradox/internal/TableHeader.h"
#include "jet/paradox/internal/WriteTransaction.h"

namespace jet::paradox {
using base::Code;
using base::DescribeValue;
using base::Env;
using base::File;
using base::FileInfo;
using base::FileLock;
using base::FromUtf8;
using base::LockKind;
using base::OpenMode;
using base::Result;
using base::Status;
using base::TextCodec;
using base::ToUtf8;
using base::Value;
using base::ValueType;

namespace {

constexpr std::size_t kHeaderReadLimit = 0x10000;

Result<TableHeader> ReadHeader(File& f) {
    std::uint64_t size = 0;
    RETURN_IF_ERROR(f.Size(&size));
    std::vector<std::uint8_t> bytes(std::min<std::uint64_t>(size, kHeaderReadLimit));
    RETURN_IF_ERROR(f.ReadExact(0, bytes.data(), bytes.size()));
    return ParseTableHeader(bytes, size, f.path());
}

// Stored and original values agree (a blank field reads as NULL whether it was NULL or empty).
bool SameValue(const Value& a, const Value& b) {
    if (a == b) return true;
    auto blank = [](const Value& v) {
        return v.is_null() || (v.type == ValueType::kText && v.text.empty()) ||
               (v.type == ValueType::kBytes && v.bytes.empty());
    };
    return blank(a) && blank(b);
}

bool SameRow(const Record& a, const Record& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!SameValue(a[i], b[i])) return false;
    }
    return true;
}

Status Conflict(const std::string& table) { return errors::RowChanged(table); }

// A failed lock of the table's files, in the table's words when someone else holds it.
Status LockFailed(const TableFiles& f, const Status& s) {
    return s.code() == Code::kInUse ? errors::TableInUse(f.label, f.Path(f.db)) : s;
}

// Everything a table needs to turn bytes into rows: its header, text codec and record codec.
struct Shape {
    TableHeader header;
    const TextCodec* codec = nullptr;
    std::unique_ptr<RecordCodec> records;

    static Result<std::unique_ptr<Shape>> Make(TableHeader h, const std::string& label) {
        auto s = std::make_unique<Shape>();
        s->header = std::move(h);
        ASSIGN_OR_RETURN(s->codec, TextCodec::ForCodePage(s->header.schema.code_page));
        s->records = std::make_unique<RecordCodec>(s->header, *s->codec, label);
        return s;
    }
};

class TableImpl;

class ScanCursor final : public RowCursor {
  public:
    ScanCursor(std::unique_ptr<FileLock> lock, std::unique_ptr<File> db,
               std::unique_ptr<BlobFile> blobs, std::unique_ptr<Shape> shape)
        : lock_(std::move(lock)),
          db_(std::move(db)),
          blobs_(std::move(blobs)),
          shape_(std::move(shape)) {
        const TableHeader& h = shape_->header;
        next_ = h.first_block;
        seen_.assign(h.file_blocks + 1u, false);
        block_.bytes.resize(h.block_size);
    }

    Result<bool> Next(Record& row, Bookmark& bookmark) override {
        if (!status_.ok()) return status_;
        const TableHeader& h = shape_->header;
        while (slot_ >= count_) {
            if (next_ == 0) {
                if (total_ != h.num_records) return Fail("レコード数がヘッダーと一致しません");
                lock_.reset();
                return false;
            }
            if (next_ > h.file_blocks || seen_[next_]) return Fail("ブロックの連鎖が壊れています");
            seen_[next_] = true;
            Status s =
                db_->ReadExact(h.BlockOffset(next_), block_.bytes.data(), block_.bytes.size());
            if (!s.ok()) return status_ = s;
            if (block_.prev() != current_)
                return Fail("ブロック " + std::to_string(next_) + " の前のブロックが不正です");
            count_ = block_.count(h.record_size);
            if (count_ < 0)
                return Fail("ブロック " + std::to_string(next_) + " のレコード数が不正です");
            total_ += count_;
            if (total_ > h.num_records) return Fail("レコード数がヘッダーと一致しません");
            current_ = next_;
            next_ = block_.next();
            slot_ = 0;
        }
        Status s = shape_->records->Decode(block_.record(slot_, h.record_size), row, blobs_.get(),
                                           db_->path());
        if (!s.ok()) return status_ = s;
        bookmark = MakeBookmark(current_, slot_);
        ++slot_;
        return true;
    }

  private:
    Status Fail(const std::string& what) {
        status_ = errors::CorruptTable(db_->path(), what);
        return status_;
    }

    std::unique_ptr<FileLock> lock_;
    std::unique_ptr<File> db_;
    std::unique_ptr<BlobFile> blobs_;
    std::unique_ptr<Shape> shape_;
    DataBlock block_;
    std::vector<bool> seen_;
    std::uint16_t next_ = 0, current_ = 0;
    int slot_ = 0, count_ = 0;
    std::uint64_t total_ = 0;
    Status status_;
};

// One write in progress: the exclusive lock, the transaction, the working header and editor.
struct Write {
    std::unique_ptr<FileLock> lock;
    std::unique_ptr<WriteTransaction> tx;
    TableHeader header;
    std::unique_ptr<TableEditor> editor;
};

class TableImpl final : public Table {
  public:
    TableImpl(Env* env, TableFiles files, Access access, int timeout)
        : env_(env), files_(std::move(files)), access_(access), timeout_(timeout) {}

    // Takes the table's lock (null in a folder nobody can write to, which is read unlocked).
    Result<std::unique_ptr<FileLock>> Lock(LockKind kind) {
        auto l = env_->Lock(files_.Path(files_.lock), kind, timeout_);
        if (l.ok()) return std::move(*l);
        if (l.status().code() == Code::kInUse) return LockFailed(files_, l.status());
        if (kind == LockKind::kExclusive || env_->CanAccess(files_.dir, true)) return l.status();
        return std::unique_ptr<FileLock>();
    }

    // Under the exclusive lock: plays back or removes the journal an interrupted write left.
    // When the journal belongs to other files, `stale` receives the error every write gives
    // for as long as it stays.
    Status SettleJournal(Status* stale) {
        auto r = Journal::Recover(env_, files_.dir, files_.journal);
        if (!r.ok()) return errors::RecoveryFailed(files_.label, r.status());
        if (r->outcome == Journal::Outcome::kForeign)
            *stale = errors::StaleJournal(files_.label, files_.Path(files_.journal), r->why);
        return Status::Ok();
    }

    // Takes the lock, plays back a journal left by a crash, and rereads the header.
    Result<std::unique_ptr<FileLock>> Acquire(LockKind kind) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            ASSIGN_OR_RETURN(auto lock, Lock(kind));
            if (env_->Exists(files_.Path(files_.journal))) {
                Status stale;
                if (kind == LockKind::kExclusive) {
                    RETURN_IF_ERROR(SettleJournal(&stale));
                    if (!stale.ok()) return stale;
                } else {
                    // Settled under the exclusive lock, then the shared one is taken again.
                    lock.reset();
                    {
                        ASSIGN_OR_RETURN(auto ex, Lock(LockKind::kExclusive));
                        RETURN_IF_ERROR(SettleJournal(&stale));
                    }
                    if (stale.ok()) continue;
                    // A journal of other files: reading goes on with the files there now.
                    ASSIGN_OR_RETURN(lock, Lock(LockKind::kShared));
                }
            }
            ASSIGN_OR_RETURN(auto db, env_->Open(files_.Path(files_.db), OpenMode::kRead));
            ASSIGN_OR_RETURN(TableHeader h, ReadHeader(*db));
            if (!shape_ || h.schema.code_page != shape_->header.schema.code_page) {
                ASSIGN_OR_RETURN(shape_, Shape::Make(std::move(h), files_.label));
            } else {
                shape_->header = std::move(h);
            }
            return lock;
        }
        return errors::TableInUse(files_.label, files_.Path(files_.db));
    }

    const TableSchema& schema() const override { return shape_->header.schema; }
    std::int64_t row_count() const override { return shape_->header.num_records; }

    Result<std::unique_ptr<RowCursor>> Scan() override {
        ASSIGN_OR_RETURN(auto lock, Acquire(LockKind::kShared));
        ASSIGN_OR_RETURN(auto db, env_->Open(files_.Path(files_.db), OpenMode::kRead));
        std::unique_ptr<BlobFile> blobs;
        if (HasBlobs(shape_->header.schema)) {
            if (env_->Exists(files_.Path(files_.mb))) {
                ASSIGN_OR_RETURN(auto mb, env_->Open(files_.Path(files_.mb), OpenMode::kRead));
                blobs = std::make_unique<BlobFile>(std::move(mb));
            } else {
                // Rows whose values all fit their records still read; the others name the file.
                blobs = BlobFile::Absent(MissingCompanion(files_, files_.mb));
            }
        }
        ASSIGN_OR_RETURN(auto shape, Shape::Make(shape_->header, files_.label));
        return std::unique_ptr<RowCursor>(
            new ScanCursor(std::move(lock), std::move(db), std::move(blobs), std::move(shape)));
    }

    // Starts a write: checks that one is allowed, locks, and loads the block chain.
    Result<std::unique_ptr<Write>> BeginWrite(bool load_chain) {
        if (access_ != Access::kWrite) {
            return errors::OpenedReadOnly(files_.label);
        }
        auto w = std::make_unique<Write>();
        ASSIGN_OR_RETURN(w->lock, Acquire(LockKind::kExclusive));
        // The directory is listed again: secondary indexes may have appeared since the open.
        ASSIGN_OR_RETURN(TableFiles now,
                         TableFiles::Find(env_, files_.given_dir, FromUtf8(files_.label)));
        if (now.has_secondary) {
            return errors::SecondaryIndexes(files_.label);
        }
        const TableHeader& h = shape_->header;
        if (h.schema.key_fields > 0 && h.raw[0x29] != 0) {
            for (int i = 0; i < h.schema.key_fields; ++i) {
                if (h.schema.fields[i].type == FieldType::kAlpha) {
                    return errors::UnsupportedSortOrder(files_.label);
                }
            }
        }
        RETURN_IF_ERROR(CheckCompanions(env_, files_, h));
        w->header = h;
        ASSIGN_OR_RETURN(w->tx, WriteTransaction::Begin(env_, files_, h, HasBlobs(h.schema)));
        w->editor =
            std::make_unique<TableEditor>(w->header, *w->tx, files_.Path(files_.db), KeyBytes());
        if (load_chain) RETURN_IF_ERROR(w->editor->Load());
        return w;
    }

    // Commits a write and takes its header as the table's.
    Status FinishWrite(Write& w, bool trim) {
        w.editor->StoreCounters();
        std::vector<std::uint8_t> px;
        const bool keyed = w.header.schema.key_fields > 0;
        if (keyed) px = w.editor->PrimaryIndexFile();
        RETURN_IF_ERROR(
            w.tx->Commit(w.header, keyed ? &px : nullptr, trim || w.header.num_records == 0));
        shape_->header = w.header;
        return Status::Ok();
    }

    int KeyBytes() const { return shape_->records->key_bytes(); }

    // Fills autoincrement fields that are NULL and keeps the header's counter ahead.
    const Record& Prepare(const Record& row, TableHeader& h, Record& scratch) {
        bool any = false;
        for (const FieldDef& f : h.schema.fields) any |= f.type == FieldType::kAutoIncrement;
        if (!any || row.size() != h.schema.fields.size()) return row;
        scratch = row;
        for (std::size_t i = 0; i < scratch.size(); ++i) {
            if (h.schema.fields[i].type != FieldType::kAutoIncrement) continue;
            if (scratch[i].is_null()) {
                scratch[i] = Value::Int(h.auto_inc);
                ++h.auto_inc;
            } else if (scratch[i].type == ValueType::kInt && scratch[i].i >= h.auto_inc &&
                       scratch[i].i < 0x7FFFFFFF) {
                h.auto_inc = static_cast<std::uint32_t>(scratch[i].i + 1);
            }
        }
        return scratch;
    }

    std::string KeyText(const std::uint8_t* rec, BlobFile* blobs) {
        Record r;
        std::string text;
        if (!shape_->records->Decode(rec, r, blobs, files_.db).ok()) return "?";
        for (int i = 0; i < shape_->header.schema.key_fields; ++i) {
            if (i) text += ", ";
            text += ToUtf8(shape_->header.schema.fields[i].name) + " = " + DescribeValue(r[i]);
        }
        return text;
    }

    Status Duplicate(const std::uint8_t* rec, BlobFile* blobs, std::int64_t row_number) {
        return errors::DuplicateKey(files_.label, KeyText(rec, blobs), row_number);
    }

    Result<std::int64_t> DeleteAll() override {
        ASSIGN_OR_RETURN(auto w, BeginWrite(false));
        const std::int64_t n = w->header.num_records;
        w->editor->Clear();
        RETURN_IF_ERROR(FinishWrite(*w, true));
        return n;
    }

    Result<std::unique_ptr<Appender>> BeginAppend() override;

    Result<Bookmark> Insert(const Record& row, Record* stored) override {
        ASSIGN_OR_RETURN(auto w, BeginWrite(true));
        Record scratch;
        const Record& r = Prepare(row, w->header, scratch);
        std::vector<std::uint8_t> rec(w->header.record_size);
        RETURN_IF_ERROR(shape_->records->Encode(r, 0, rec.data(), w->tx->blobs()));
        Result<Bookmark> bm = w->header.schema.key_fields > 0 ? w->editor->InsertKeyed(rec.data())
                                                              : w->editor->Append(rec.data());
        if (!bm.ok() && bm.status().code() == Code::kDuplicateKey)
            return Duplicate(rec.data(), w->tx->blobs(), 0);
        if (!bm.ok()) return bm.status();
        if (stored)
            RETURN_IF_ERROR(
                shape_->records->Decode(rec.data(), *stored, w->tx->blobs(), files_.db));
        RETURN_IF_ERROR(FinishWrite(*w, false));
        return *bm;
    }

    // Finds the row read as `original`: at its bookmark, else by its key or its values.
    Result<Bookmark> Locate(Write& w, Bookmark bm, const Record& original) {
        std::vector<std::uint8_t> rec;
        Record row;
        BlobFile* blobs = w.tx->blobs();
        ASSIGN_OR_RETURN(bool there, w.editor->Read(bm, rec));
        if (there) {
            RETURN_IF_ERROR(shape_->records->Decode(rec.data(), row, blobs, files_.db));
            if (SameRow(row, original)) return bm;
        }
        const TableHeader& h = w.header;
        if (original.size() != h.schema.fields.size()) return Conflict(files_.label);
        if (h.schema.key_fields > 0) {
            std::vector<std::uint8_t> key(h.record_size);
            if (!shape_->records->EncodeKey(original, 1, key.data()).ok())
                return Conflict(files_.label);
            Bookmark found = 0;
            ASSIGN_OR_RETURN(bool hit, w.editor->Find(key.data(), &found));
            if (hit) {
                ASSIGN_OR_RETURN(bool ok, w.editor->Read(found, rec));
                if (ok) {
                    RETURN_IF_ERROR(shape_->records->Decode(rec.data(), row, blobs, files_.db));
                    if (SameRow(row, original)) return found;
                }
            }
            return Conflict(files_.label);
        }
        bool hit = false;
        Bookmark found = 0;
        RETURN_IF_ERROR(w.editor->Each([&](Bookmark b, const std::uint8_t* r) -> Result<bool> {
            RETURN_IF_ERROR(shape_->records->Decode(r, row, blobs, files_.db));
            if (!SameRow(row, original)) return false;
            hit = true;
            found = b;
            return true;
        }));
        if (!hit) return Conflict(files_.label);
        return found;
    }

    Result<Bookmark> Update(Bookmark bookmark, const Record& original, const Record& row) override {
        ASSIGN_OR_RETURN(auto w, BeginWrite(true));
        ASSIGN_OR_RETURN(Bookmark at, Locate(*w, bookmark, original));
        std::vector<std::uint8_t> old_rec, rec(w->header.record_size);
        ASSIGN_OR_RETURN(bool there, w->editor->Read(at, old_rec));
        if (!there) return Conflict(files_.label);
        Record scratch;
        Record r = Prepare(row, w->header, scratch);
        // A memo or binary value the update leaves as it was keeps its stored bytes, rather
        // than being written to the memo file again.
        std::vector<int> kept;
        if (HasBlobs(w->header.schema) && r.size() == original.size()) {
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (IsBlobType(w->header.schema.fields[i].type) && SameValue(r[i], original[i]) &&
                    !r[i].is_null()) {
                    kept.push_back(static_cast<int>(i));
                    r[i] = Value::Null();
                }
            }
        }
        RETURN_IF_ERROR(shape_->records->Encode(r, 0, rec.data(), w->tx->blobs()));
        for (int i : kept) {
            const int off = w->header.offsets[i];
            std::memcpy(rec.data() + off, old_rec.data() + off,
                        FieldBytes(w->header.schema.fields[i]));
        }
        const int kb = KeyBytes();
        Bookmark result = at;
        if (kb > 0 && std::memcmp(old_rec.data(), rec.data(), kb) != 0) {
            Bookmark other = 0;
            ASSIGN_OR_RETURN(bool taken, w->editor->Find(rec.data(), &other));
            if (taken) return Duplicate(rec.data(), w->tx->blobs(), 0);
            RETURN_IF_ERROR(w->editor->Remove(at));
            ASSIGN_OR_RETURN(result, w->editor->InsertKeyed(rec.data()));
        } else {
            RETURN_IF_ERROR(w->editor->Overwrite(at, rec.data()));
        }
        RETURN_IF_ERROR(FinishWrite(*w, false));
        return result;
    }

    Status Delete(Bookmark bookmark, const Record& original) override {
        ASSIGN_OR_RETURN(auto w, BeginWrite(true));
        ASSIGN_OR_RETURN(Bookmark at, Locate(*w, bookmark, original));
        RETURN_IF_ERROR(w->editor->Remove(at));
        return FinishWrite(*w, false);
    }

    Shape& shape() { return *shape_; }
    const TableFiles& files() const { return files_; }

  private:
    Env* env_;
    TableFiles files_;
    Access access_;
    int timeout_;
    std::unique_ptr<Shape> shape_;
};

// A batch append: rows that come in key order (or any order in an unkeyed table) are written
// block by block as they come; rows out of key order wait in memory and are put in place at
// Commit.
class AppenderImpl final : public Appender {
  public:
    AppenderImpl(TableImpl& table, std::unique_ptr<Write> w)
        : table_(table),
          w_(std::move(w)),
          rec_(w_->header.record_size),
          keyed_(table.KeyBytes() > 0),
          auto_inc_(
              std::any_of(w_->header.schema.fields.begin(), w_->header.schema.fields.end(),
                          [](const FieldDef& f) { return f.type == FieldType::kAutoIncrement; })) {}

    Status Add(const Record& row) override {
        if (!failed_.ok()) return failed_;
        if (done_) return errors::AppendFinished();
        const std::int64_t n = ++count_;
        const Record& r = auto_inc_ ? table_.Prepare(row, w_->header, scratch_) : row;
        Status s = table_.shape().records->Encode(r, n, rec_.data(), w_->tx->blobs());
        if (s.ok()) s = Place(rec_.data(), n);
        if (!s.ok()) failed_ = s;
        return s;
    }

    std::unique_ptr<RecordEncoder> MakeEncoder() override {
        if (auto_inc_) return nullptr;
        for (const FieldDef& f : w_->header.schema.fields) {
            if (IsBlobType(f.type)) return nullptr;
        }
        return std::make_unique<Encoder>(table_.shape().header, *table_.shape().codec,
                                         table_.shape().records->table());
    }

    Status AddEncoded(const std::uint8_t* records, std::size_t count) override {
        if (!failed_.ok()) return failed_;
        if (done_) return errors::AppendFinished();
        const std::size_t rs = rec_.size();
        const int kb = table_.KeyBytes();
        for (std::size_t i = 0; i < count;) {
            // The longest run from record i that goes at the end in key order (all of them in a
            // table without a key) is copied in as a whole; a record out of order is placed by
            // itself.
            std::size_t j = i;
            if (!keyed_) {
                j = count;
            } else if (w_->editor->CompareWithLast(records + i * rs) > 0) {
                for (++j; j < count; ++j) {
                    const std::uint8_t* r = records + j * rs;
                    if (std::memcmp(r, r - rs, kb) <= 0) break;
                }
            }
            Status s;
            if (j > i) {
                s = w_->editor->AppendRun(records + i * rs, j - i);
                count_ += static_cast<std::int64_t>(j - i);
                i = j;
            } else {
                s = Place(records + i * rs, ++count_);
                ++i;
            }
            if (!s.ok()) {
                failed_ = s;
                return s;
            }
        }
        return Status::Ok();
    }

    Status Commit() override {
        if (!failed_.ok()) return failed_;
        if (done_) return Status::Ok();
        // The rows that came out of key order, sorted (stable, so that of two equal keys the
        // first is stored and the second reported), then put in place.
        const int kb = table_.KeyBytes();
        const std::size_t rs = rec_.size();
        std::vector<std::uint32_t> order(spill_rows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
        const std::uint8_t* base = spill_bytes_.data();
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return std::memcmp(base + a * rs, base + b * rs, kb) < 0;
        });
        for (std::uint32_t i : order) {
            const std::uint8_t* rec = base + i * rs;
            Result<Bookmark> bm = w_->editor->InsertKeyed(rec);
            if (!bm.ok()) {
                failed_ = bm.status().code() == Code::kDuplicateKey
                              ? table_.Duplicate(rec, w_->tx->blobs(), spill_rows_[i])
                              : bm.status();
                return failed_;
            }
            if (Status s = w_->tx->FlushNewIfMany(1024); !s.ok()) {
                failed_ = s;
                return s;
            }
        }
        spill_bytes_.clear();
        spill_rows_.clear();
        Status s = table_.FinishWrite(*w_, false);
        if (!s.ok()) {
            failed_ = s;
            return s;
        }
        done_ = true;
        w_.reset();  // releases the lock
        return Status::Ok();
    }

    std::int64_t count() const override { return count_; }

  private:
    class Encoder final : public RecordEncoder {
      public:
        // Each encoder has a record codec of its own (it keeps scratch space); the text codec
        // is shared.
        Encoder(const TableHeader& header, const TextCodec& codec, const std::string& table)
            : records_(header, codec, table), size_(header.record_size) {}
        std::size_t record_size() const override { return size_; }
        Status Encode(const Record& row, std::uint8_t* out) override {
            return records_.Encode(row, 0, out, nullptr);
        }
        bool EncodeShaped(const Value* const* row, std::uint8_t* out) override {
            return records_.EncodeShaped(row, out);
        }

      private:
        RecordCodec records_;
        std::size_t size_;
    };

    // Puts encoded record `n` of the batch in place: at the end when it comes in key order (or
    // the table has no key), aside until Commit when it does not.
    Status Place(const std::uint8_t* rec, std::int64_t n) {
        if (!keyed_) return w_->editor->Append(rec).status();
        const int c = w_->editor->CompareWithLast(rec);
        if (c > 0) return w_->editor->Append(rec).status();
        if (c == 0) return table_.Duplicate(rec, w_->tx->blobs(), n);
        spill_bytes_.insert(spill_bytes_.end(), rec, rec + rec_.size());
        spill_rows_.push_back(n);
        return Status::Ok();
    }

    TableImpl& table_;
    std::unique_ptr<Write> w_;
    std::vector<std::uint8_t> rec_;
    bool keyed_;
    bool auto_inc_;  // the table has an autoincrement field for Prepare to fill
    Record scratch_;
    std::vector<std::uint8_t> spill_bytes_;  // records that came out of key order, back to back
    std::vector<std::int64_t> spill_rows_;   // their row numbers in the batch
    std::int64_t count_ = 0;
    bool done_ = false;
    Status failed_;
};

Result<std::unique_ptr<Appender>> TableImpl::BeginAppend() {
    ASSIGN_OR_RETURN(auto w, BeginWrite(true));
    return std::unique_ptr<Appender>(new AppenderImpl(*this, std::move(w)));
}

Status NotFound(const TableFiles& f) { return errors::TableMissing(f.label, f.dir); }

// Writes `bytes` to dir/name through a temporary file made durable before it is renamed.
Status WriteTemp(Env* env, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    ASSIGN_OR_RETURN(auto f, env->Open(path, OpenMode::kCreate));
    RETURN_IF_ERROR(f->WriteAt(0, bytes.data(), bytes.size()));
    return f->Sync();
}

}  // namespace

Result<std::unique_ptr<Table>> Table::Open(Env* env, const std::string& dir,
                                           const std::u16string& name, Access access,
                                           int lock_timeout_ms) {
    ASSIGN_OR_RETURN(TableFiles files, TableFiles::Find(env, dir, name));
    if (!files.exists) return NotFound(files);
    if (access == Access::kWrite && !env->CanAccess(files.Path(files.db), true)) {
        return errors::TableNotWritable(files.label, files.Path(files.db));
    }
    auto t = std::make_unique<TableImpl>(env, files, access, lock_timeout_ms);
    ASSIGN_OR_RETURN(auto lock, t->Acquire(LockKind::kShared));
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
    auto lock = env->Lock(files.Path(files.lock), LockKind::kExclusive, lock_timeout_ms);
    if (!lock.ok()) return LockFailed(files, lock.status());
    // Under the lock, nobody else may have created it meanwhile.
    ASSIGN_OR_RETURN(files, TableFiles::Find(env, dir, name));
    if (files.exists) {
        return errors::TableExists(files.label, dir);
    }
    if (env->Exists(files.Path(files.journal)))
        RETURN_IF_ERROR(env->Remove(files.Path(files.journal)));
    const bool keyed = schema.key_fields > 0;
    const bool blobs = HasBlobs(schema);
    const std::string suffix = ".j2p-new";
    for (const std::string& f : {files.db, files.px, files.mb}) {
        if (env->Exists(files.Path(f + suffix)))
            RETURN_IF_ERROR(env->Remove(files.Path(f + suffix)));
    }
    if (keyed)
        RETURN_IF_ERROR(WriteTemp(env, files.Path(files.px + suffix), BuildPrimaryIndex(h, {})));
    if (blobs)
        RETURN_IF_ERROR(WriteTemp(env, files.Path(files.mb + suffix), BlobFile::NewHeader()));
    RETURN_IF_ERROR(WriteTemp(env, files.Path(files.db + suffix), h.raw));
    // Companions first, the .DB last: the table exists once its .DB does.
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
    if (!fa.exists || !fb.exists) return false;
    ASSIGN_OR_RETURN(FileInfo ia, env->Stat(fa.Path(fa.db)));
    ASSIGN_OR_RETURN(FileInfo ib, env->Stat(fb.Path(fb.db)));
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
    auto lock = env->Lock(files.Path(files.lock), LockKind::kExclusive, lock_timeout_ms);
    if (!lock.ok()) return LockFailed(files, lock.status());
    // The .DB goes first: from then on the table is gone, whatever happens to the rest.
    RETURN_IF_ERROR(env->Remove(files.Path(files.db)));
    RETURN_IF_ERROR(env->SyncDir(dir));
    std::vector<std::string> family = files.others;
    family.insert(family.end(), {files.px, files.mb, files.journal});
    for (const std::string& name : family) {
        if (env->Exists(files.Path(name))) RETURN_IF_ERROR(env->Remove(files.Path(name)));
    }
    return env->SyncDir(dir);
}

}  // namespace jet::paradox
