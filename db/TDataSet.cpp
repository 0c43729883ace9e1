// The dataset's states, navigation, edit buffer and link notifications.
#include "db/TDataSet.h"

#include <algorithm>
#include <cassert>

#include "db/EDatabaseError.h"
#include "db/TDataLink.h"

namespace {
const base::Value& NullValue() {
    static const base::Value kNull;
    return kNull;
}
}  // namespace

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
    for (TDataLink* link : links_) link->data_set_ = nullptr;
    links_.clear();
}

QString TDataSet::Prefix() const {
    return Name.isEmpty() ? QString() : Name + QStringLiteral(": ");
}

void TDataSet::SetActive(bool value) {
    if (value) {
        Open();
    } else {
        Close();
    }
}

void TDataSet::Open() {
    if (Active()) return;
    // The result is fetched into locals first: when OpenCursor throws, the dataset is still the
    // closed one it was, with nothing half set up.
    std::vector<provider::ColumnInfo> columns;
    RecordStore rows;
    OpenCursor(columns, rows);
    fields_.clear();
    fields_.reserve(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        fields_.push_back(TField::CreateForColumn(this, static_cast<int>(k), columns[k]));
    }
    rows_ = std::move(rows);
    state_ = dsBrowse;
    current_ = rows_.count() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rows_.count() == 0;
    modified_ = false;
    LoadCurrent();
    AssertInvariants();
    Notify(Event::kActive);
}

void TDataSet::Close() {
    if (!Active()) return;
    // The dataset is inactive before the subclass lets go of its result and before the links
    // hear of it, so that nothing they call reads rows that are being released.
    ReleaseCursor();
    CloseCursor();
    Notify(Event::kActive);
    AfterCloseCursor();
}

void TDataSet::ReleaseCursor() {
    state_ = dsInactive;
    buffer_.clear();
    current_values_.clear();
    insert_pos_ = -1;
    modified_ = false;
    current_ = -1;
    bof_ = eof_ = true;
    fields_.clear();
    rows_ = RecordStore();  // a new store, not a cleared one: its arena memory goes back now
    AssertInvariants();
}

TField* TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) {
        throw EDatabaseError(
            Prefix() +
            QStringLiteral("列の番号 %1 は範囲 0 ～ %2 の外です").arg(index).arg(FieldCount() - 1));
    }
    return fields_[static_cast<size_t>(index)].get();
}

TField* TDataSet::FindField(const QString& name) const {
    for (const auto& f : fields_) {
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
    }
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const {
    if (TField* f = FindField(name)) return f;
    throw EDatabaseError(Prefix() + QStringLiteral("列「%1」が見つかりません").arg(name));
}

void TDataSet::CheckActive() const {
    if (!Active()) {
        throw EDatabaseError(Prefix() +
                             QStringLiteral("閉じているデータセットでは操作を実行できません"));
    }
}

bool TDataSet::CanModify() const { return Active() && CursorCanModify(); }

void TDataSet::CheckCanModify() const {
    if (!CanModify()) {
        throw EDatabaseError(Prefix() +
                             QStringLiteral("読み取り専用のデータセットは変更できません"));
    }
}

void TDataSet::LoadCurrent() {
    if (current_ >= 0 && current_ < rows_.count()) {
        rows_.Read(current_, current_values_);
    } else {
        current_values_.clear();
    }
}

int TDataSet::RecNo() const { return ViewCurrentRow() + 1; }

void TDataSet::SetRecNo(int value) {
    CheckActive();
    CheckBrowseMode();
    if (rows_.count() == 0) return;
    // A number past either end goes to that end, as a move by that distance would.
    const int target = std::clamp(value - 1, 0, rows_.count() - 1);
    MoveBy(target - current_);
}

void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    const int before = current_;
    current_ = rows_.count() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = rows_.count() == 0;
    AssertInvariants();
    if (current_ != before) {
        LoadCurrent();
        Notify(Event::kScroll, current_ - before);
    }
}

void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    const int before = current_;
    current_ = rows_.count() - 1;
    eof_ = true;
    bof_ = rows_.count() == 0;
    AssertInvariants();
    if (current_ != before) {
        LoadCurrent();
        Notify(Event::kScroll, current_ - before);
    }
}

int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    if (rows_.count() == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    // Summed in 64 bits: a distance of INT_MAX from any record must stop at the last one, not
    // wrap round to a negative index.
    const long long want = static_cast<long long>(current_) + distance;
    const int target = static_cast<int>(std::clamp<long long>(want, 0, rows_.count() - 1));
    const int moved = target - current_;
    // Bof and Eof say that the last move was cut short at that end (or started there), which is
    // how a `while (!Eof()) Next();` loop ends; a move that went the whole way clears both.
    bof_ = eof_ = false;
    if (distance > 0 && moved < distance) eof_ = true;
    if (distance < 0 && moved > distance) bof_ = true;
    if (moved != 0) {
        current_ = target;
        LoadCurrent();
        Notify(Event::kScroll, moved);
    }
    AssertInvariants();
    return moved;
}

const base::Value& TDataSet::FieldData(int field) const {
    if (field < 0 || field >= FieldCount()) return NullValue();
    const size_t f = static_cast<size_t>(field);
    if (state_ == dsEdit || state_ == dsInsert)
        return f < buffer_.size() ? buffer_[f] : NullValue();
    if (current_ >= 0 && f < current_values_.size()) return current_values_[f];
    return NullValue();
}

void TDataSet::SetFieldData(int field, const base::Value& value) {
    if (state_ != dsEdit && state_ != dsInsert) {
        throw EDatabaseError(
            Prefix() + QStringLiteral("データセットが編集モードでも挿入モードでもありません"));
    }
    TField* f = Fields(field);
    buffer_[static_cast<size_t>(field)] = value;
    modified_ = true;
    Notify(Event::kRecord, 0, f);
}

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert) return;
    CheckActive();
    CheckCanModify();
    // An empty dataset has no record to edit: typing into it starts a new one instead.
    if (rows_.count() == 0) {
        Insert();
        return;
    }
    buffer_ = current_values_;
    modified_ = false;
    state_ = dsEdit;
    AssertInvariants();
    Notify(Event::kEditing);
}

void TDataSet::Insert() {
    CheckActive();
    // A pending edit of another record is posted (or cancelled) before the new one begins.
    CheckBrowseMode();
    CheckCanModify();
    StartInsert(current_ < 0 ? 0 : current_);
}

void TDataSet::Append() {
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    StartInsert(rows_.count());
}

void TDataSet::StartInsert(int position) {
    buffer_.assign(fields_.size(), base::Value());
    insert_pos_ = position;
    modified_ = false;
    state_ = dsInsert;
    // The new record is the current one, at neither end of the rows.
    bof_ = eof_ = false;
    AssertInvariants();
    Notify(Event::kEditing);
    Notify(Event::kDataSet);
}

void TDataSet::CheckRequiredFields() {
    for (const auto& f : fields_) {
        const size_t k = static_cast<size_t>(f->Index());
        if (!f->Required() || f->ReadOnly() || k >= buffer_.size() || !buffer_[k].is_null())
            continue;
        refused_field_ = f->Index();
        throw EDatabaseError(
            Prefix() +
            QStringLiteral("%1の列「%2」に値がありません (主キーの列には NULL を入れられません)。")
                .arg(state_ == dsInsert ? QStringLiteral("追加する行")
                                        : QStringLiteral("%1 行目").arg(current_ + 1),
                     f->FieldName()));
    }
}

void TDataSet::Post() {
    CheckActive();
    refused_field_ = -1;
    if (state_ == dsBrowse) return;
    // The controls first write what is still in their editors into the buffer, so that the
    // post sees the user's last keystrokes.
    Notify(Event::kUpdateData);
    if (state_ == dsEdit && !modified_) {
        // Nothing changed: nothing to write.
    } else {
        CheckRequiredFields();
        // The cursor changes only after the writer returned: a writer that throws has written
        // nothing, so the cursor keeps the stored row, and the record stays in edit or insert
        // mode with the user's values. The writer says which field it refused.
        try {
            if (state_ == dsEdit) {
                const provider::Bookmark bm =
                    WriteUpdate(rows_.BookmarkAt(current_), current_values_, buffer_);
                rows_.Replace(current_, buffer_, bm);
                current_values_ = buffer_;
            } else {
                // The row as stored (an AutoIncrement filled in, say) goes into the cursor, not
                // the values typed; a writer that gives none back stored them as they were.
                provider::Row stored;
                const provider::Bookmark bm = WriteInsert(buffer_, stored);
                if (stored.size() != fields_.size()) stored = buffer_;
                rows_.Insert(insert_pos_, stored, bm);
                current_ = insert_pos_;
                current_values_ = std::move(stored);
                insert_pos_ = -1;
            }
        } catch (...) {
            refused_field_ = WriteRefusedField();
            throw;
        }
    }
    state_ = dsBrowse;
    modified_ = false;
    buffer_.clear();
    AssertInvariants();
    Notify(Event::kEditing);
    Notify(Event::kDataSet);
}

void TDataSet::Cancel() {
    refused_field_ = -1;
    if (state_ != dsEdit && state_ != dsInsert) return;
    const bool inserting = state_ == dsInsert;
    state_ = dsBrowse;
    modified_ = false;
    buffer_.clear();
    if (inserting) {
        // The record that stood where the new one was shown becomes current again (the last
        // one when the new record was appended).
        current_ = std::min(insert_pos_, rows_.count() - 1);
        insert_pos_ = -1;
        bof_ = current_ <= 0;
        eof_ = rows_.count() == 0;
        LoadCurrent();
    }
    AssertInvariants();
    Notify(Event::kEditing);
    Notify(Event::kDataSet);
}

void TDataSet::Delete() {
    CheckActive();
    // The record being inserted is not stored yet: deleting it is discarding it.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (rows_.count() == 0) {
        throw EDatabaseError(Prefix() + QStringLiteral("空のデータセットでは操作を実行できません"));
    }
    CheckCanModify();
    // Written first, with the values as read, so that a refused delete (the row changed or went
    // since) leaves the cursor and the edit as they were.
    WriteDelete(rows_.BookmarkAt(current_), current_values_);
    const bool was_editing = state_ == dsEdit;
    state_ = dsBrowse;
    modified_ = false;
    buffer_.clear();
    rows_.Remove(current_);
    if (current_ >= rows_.count()) current_ = rows_.count() - 1;
    bof_ = eof_ = rows_.count() == 0;
    LoadCurrent();
    AssertInvariants();
    if (was_editing) Notify(Event::kEditing);
    Notify(Event::kDataSet);
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    // Asked before deciding: an editor's pending text makes the record modified.
    Notify(Event::kUpdateData);
    if (modified_) {
        Post();
    } else {
        Cancel();
    }
}

void TDataSet::DisableControls() {
    if (disable_count_++ == 0) disabled_active_ = Active();
}

void TDataSet::EnableControls() {
    if (disable_count_ == 0) return;
    if (--disable_count_ > 0) return;
    // The links heard nothing meanwhile, so they are told once, with the one event that makes
    // them reread everything they show.
    if (disabled_active_ != Active()) {
        Notify(Event::kActive);
    } else if (Active()) {
        Notify(Event::kLayout);
    }
}

int TDataSet::ViewRowCount() const { return rows_.count() + (state_ == dsInsert ? 1 : 0); }

int TDataSet::ViewCurrentRow() const {
    if (!Active()) return -1;
    return state_ == dsInsert ? insert_pos_ : current_;
}

base::Value TDataSet::ViewValue(int row, int field) const {
    if (!Active() || field < 0 || field >= FieldCount() || row < 0 || row >= ViewRowCount()) {
        return base::Value();
    }
    // The new record is shown at its insert position, so the stored rows below it stand one
    // row further down in the view than in the cursor.
    if (state_ == dsInsert) {
        if (row == insert_pos_) return buffer_[static_cast<size_t>(field)];
        if (row > insert_pos_) --row;
    } else if (state_ == dsEdit && row == current_) {
        return buffer_[static_cast<size_t>(field)];
    }
    return rows_.Cell(row, field);
}

QString TDataSet::ViewDisplayText(int row, int field) const {
    if (field < 0 || field >= FieldCount()) return QString();
    return fields_[static_cast<size_t>(field)]->TextOf(ViewValue(row, field), true);
}

void TDataSet::AttachLink(TDataLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TDataSet::DetachLink(TDataLink* link) { std::erase(links_, link); }

void TDataSet::Notify(Event event, int info, TField* field) {
    if (disable_count_ > 0) return;
    const std::vector<TDataLink*> links = links_;  // a link may detach while being told
    for (TDataLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        switch (event) {
            case Event::kActive:
                link->ActiveChanged();
                break;
            case Event::kLayout:
                link->LayoutChanged();
                break;
            case Event::kDataSet:
                link->DataSetChanged();
                break;
            case Event::kScroll:
                link->DataSetScrolled(info);
                break;
            case Event::kRecord:
                link->RecordChanged(field);
                break;
            case Event::kEditing:
                link->EditingChanged();
                break;
            case Event::kUpdateData:
                link->UpdateData();
                break;
        }
    }
}

void TDataSet::AssertInvariants() const {
#ifndef NDEBUG
    const int count = rows_.count();
    const std::size_t nfields = fields_.size();
    if (state_ == dsInactive) {
        assert(fields_.empty() && count == 0 && current_ == -1 && buffer_.empty());
        assert(insert_pos_ == -1 && !modified_);
        return;
    }
    assert((current_ == -1) == (count == 0) && current_ < count);
    assert(current_ == -1 || current_values_.size() == nfields);
    assert(rows_.columns() == static_cast<int>(nfields) || count == 0);
    switch (state_) {
        case dsBrowse:
            assert(buffer_.empty() && !modified_ && insert_pos_ == -1);
            break;
        case dsEdit:
            assert(current_ >= 0 && buffer_.size() == nfields && insert_pos_ == -1);
            break;
        case dsInsert:
            assert(buffer_.size() == nfields && insert_pos_ >= 0 && insert_pos_ <= count);
            break;
        case dsInactive:
            break;
    }
#endif
}
