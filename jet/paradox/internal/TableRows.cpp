// Reading and the row writes of a table: the scan, and DeleteAll, Insert, Update and Delete,
// each one write of its own.
#include <cstring>

#include "base/ValueText.h"
#include "jet/paradox/internal/Companions.h"
#include "jet/paradox/internal/DataBlock.h"
#include "jet/paradox/internal/ParadoxErrors.h"
#include "jet/paradox/internal/TableImpl.h"
#include "jet/paradox/internal/WritePreflight.h"

namespace jet::paradox {
using base::Code;
using base::DescribeValue;
using base::File;
using base::LockKind;
using base::OpenMode;
using base::Result;
using base::Status;
using base::ToUtf8;
using base::Value;
using base::ValueType;

namespace {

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

class ScanCursor final : public RowCursor {
  public:
    ScanCursor(std::unique_ptr<TableLock> lock, std::unique_ptr<File> db,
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
                // Rows read across a change the lock could not keep out are not the table's.
                if (Status s = lock_->CheckUnchanged(); !s.ok()) return status_ = s;
                if (total_ != h.num_records)
                    return Fail(errors::RowCountMismatch(h.num_records, total_));
                lock_.reset();
                return false;
            }
            if (next_ > h.file_blocks || seen_[next_]) return Fail(errors::ChainBroken());
            seen_[next_] = true;
            Status s =
                db_->ReadExact(h.BlockOffset(next_), block_.bytes.data(), block_.bytes.size());
            if (!s.ok()) return status_ = s;
            if (block_.prev() != current_) return Fail(errors::PreviousBlockInvalid(next_));
            count_ = block_.count(h.record_size);
            if (count_ < 0) return Fail(errors::BlockCountInvalid(next_));
            total_ += count_;
            if (total_ > h.num_records)
                return Fail(errors::RowCountMismatch(h.num_records, total_));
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
        // What looks broken may be a change made meanwhile by a writer the lock could not see.
        if (Status s = lock_ ? lock_->CheckUnchanged() : Status::Ok(); !s.ok()) return status_ = s;
        status_ = errors::CorruptTable(db_->path(), what);
        return status_;
    }

    std::unique_ptr<TableLock> lock_;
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

}  // namespace

Result<std::unique_ptr<RowCursor>> TableImpl::Scan() {
    ASSIGN_OR_RETURN(auto lock, Acquire(LockKind::kShared));
    ASSIGN_OR_RETURN(auto db, env_->Open(files_.Path(files_.db), OpenMode::kRead));
    std::unique_ptr<BlobFile> blobs;
    if (HasBlobs(shape_->header.schema)) {
        if (env_->Exists(files_.Path(files_.mb))) {
            ASSIGN_OR_RETURN(auto mb, OpenToRead(env_, files_, files_.mb));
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

const Record& TableImpl::Prepare(const Record& row, TableHeader& h, Record& scratch) {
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

std::string TableImpl::KeyText(const std::uint8_t* rec, BlobFile* blobs) {
    Record r;
    std::string text;
    if (!shape_->records->Decode(rec, r, blobs, files_.db).ok()) return "?";
    for (int i = 0; i < shape_->header.schema.key_fields; ++i) {
        if (i) text += ", ";
        text += ToUtf8(shape_->header.schema.fields[i].name) + " = " + DescribeValue(r[i]);
    }
    return text;
}

Status TableImpl::Duplicate(const std::uint8_t* rec, BlobFile* blobs, std::int64_t row_number) {
    return errors::DuplicateKey(files_.label, KeyText(rec, blobs), row_number);
}

Result<std::int64_t> TableImpl::DeleteAll() {
    ASSIGN_OR_RETURN(auto w, BeginWrite(false));
    const std::int64_t n = w->header.num_records;
    w->editor->Clear();
    RETURN_IF_ERROR(FinishWrite(*w, true));
    return n;
}

Result<Bookmark> TableImpl::Insert(const Record& row, Record* stored) {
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
        RETURN_IF_ERROR(shape_->records->Decode(rec.data(), *stored, w->tx->blobs(), files_.db));
    RETURN_IF_ERROR(FinishWrite(*w, false));
    return *bm;
}

Result<Bookmark> TableImpl::Locate(Write& w, Bookmark bm, const Record& original) {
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

Result<Bookmark> TableImpl::Update(Bookmark bookmark, const Record& original, const Record& row) {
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
        std::memcpy(rec.data() + off, old_rec.data() + off, FieldBytes(w->header.schema.fields[i]));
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

Status TableImpl::Delete(Bookmark bookmark, const Record& original) {
    ASSIGN_OR_RETURN(auto w, BeginWrite(true));
    ASSIGN_OR_RETURN(Bookmark at, Locate(*w, bookmark, original));
    RETURN_IF_ERROR(w->editor->Remove(at));
    return FinishWrite(*w, false);
}

}  // namespace jet::paradox
