// TDataSet: a set of records with a current record, fields made from the result's columns, and
// the editing states. Subclasses (the query) supply the rows when opened and write each posted
// change; this class keeps every fetched row in a compact client cursor (RecordStore), moves the
// current record, buffers edits and tells its data links of every change.
//
// Moving away from a record that is being edited posts it when modified and cancels it when not.
// Failures raise EDatabaseError (misuse: wrong state, unknown field) or whatever the subclass's
// writers raise (EOleException from the provider); a failed post leaves the record in edit or
// insert mode with the user's values, and nothing of the failed change in the cursor.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "db/Component.h"
#include "db/TField.h"
#include "db/internal/RecordStore.h"
#include "provider/Provider.h"

class TDataLink;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TDataSet : public TComponent {
  public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;
    QString ClassName() const override { return QStringLiteral("TDataSet"); }

    // Opening and closing. Open does nothing when open already; Close does nothing when closed
    // and discards an unposted edit.
    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool value);
    void Open();
    void Close();
    TDataSetState State() const { return state_; }

    // Fields of the open result, in column order (none while closed).
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const;    // case-insensitive; null when none
    TField* FieldByName(const QString& name) const;  // EDatabaseError naming the field when none

    // Records. RecNo is 1-based (0 when there is no current record).
    int RecordCount() const { return rows_.count(); }
    int RecNo() const;
    void SetRecNo(int value);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return rows_.count() == 0 && state_ != dsInsert; }
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves the current record; returns how far it moved (less at either end).
    int MoveBy(int distance);

    // Editing.
    bool CanModify() const;
    bool Modified() const { return modified_; }
    void Edit();
    void Insert();  // a new record before the current one
    void Append();  // a new record after the last one
    // Writes the record being edited or inserted. A field that is required (a primary-key
    // column, unless the table fills it) and holds NULL fails the post before anything is
    // written, with EDatabaseError naming the field.
    void Post();
    void Cancel();
    // After a failed post: the field whose value was refused (-1 when the record was refused as
    // a whole or nothing failed). Cleared by the next post and by Cancel.
    int RefusedField() const { return refused_field_; }
    void Delete();
    // Posts a modified record, cancels an untouched one; nothing in browse mode.
    void CheckBrowseMode();
    // Writes the current record's values (the field checks its state and read-only flag).
    void SetFieldData(int field, const base::Value& value);
    const base::Value& FieldData(int field) const;

    // Controls: a count; while above zero links hear nothing. When it falls back to zero the
    // links are brought up to date at once: ActiveChanged when the open state differs from the
    // one at DisableControls, else LayoutChanged when open.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disable_count_ > 0; }

    // The rows as a grid shows them: the stored records, and while inserting the new record at
    // its place. Out-of-range rows and fields read as empty/NULL.
    int ViewRowCount() const;
    int ViewCurrentRow() const;  // -1 when there is no current record
    base::Value ViewValue(int row, int field) const;
    QString ViewDisplayText(int row, int field) const;

    // Data links (used by TDataLink::SetDataSet).
    void AttachLink(TDataLink* link);
    void DetachLink(TDataLink* link);

    // Bytes held by the client cursor.
    std::size_t CursorMemoryUsed() const { return rows_.MemoryUsed(); }

  protected:
    // Subclass hooks. OpenCursor fetches the whole result (columns and rows) or throws;
    // CloseCursor releases it and must not throw.
    virtual void OpenCursor(std::vector<provider::ColumnInfo>& columns, RecordStore& rows) = 0;
    virtual void CloseCursor() = 0;
    // Whether records can be written (false: Edit/Insert/Delete raise).
    virtual bool CursorCanModify() const = 0;
    // Writers for a posted change; each throws on failure and then has written nothing.
    virtual provider::Bookmark WriteInsert(const provider::Row& values, provider::Row& stored) = 0;
    virtual provider::Bookmark WriteUpdate(provider::Bookmark bookmark,
                                           const provider::Row& original,
                                           const provider::Row& values) = 0;
    virtual void WriteDelete(provider::Bookmark bookmark, const provider::Row& original) = 0;
    // After WriteInsert or WriteUpdate threw: the field whose value was refused, -1 if unknown.
    virtual int WriteRefusedField() const { return -1; }
    // Called after the dataset became inactive (the result and its fields are gone).
    virtual void AfterCloseCursor() {}
    // "Name: " for messages.
    QString Prefix() const;

  private:
    enum class Event { kActive, kLayout, kDataSet, kScroll, kRecord, kEditing, kUpdateData };
    void Notify(Event event, int info = 0, TField* field = nullptr);
    void LoadCurrent();
    void CheckActive() const;
    void CheckCanModify() const;
    void StartInsert(int position);
    void ReleaseCursor();
    // The required fields of the record being posted hold values (throws EDatabaseError).
    void CheckRequiredFields();
    // Debug builds: asserts the invariants below after every change of state or position.
    void AssertInvariants() const;

    // Invariants (between calls):
    //  1. Inactive: no fields, no rows, no current record, no buffer.
    //  2. Active: there is a current record exactly when there are rows (0 <= current_ < count),
    //     and current_values_ holds it, one value a field.
    //  3. Browse: no buffer and nothing modified. Edit: a current record, and buffer_ one value a
    //     field. Insert: buffer_ one value a field, and 0 <= insert_pos_ <= count (insert_pos_ is
    //     -1 in every other state).
    TDataSetState state_ = dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    RecordStore rows_;
    int current_ = -1;  // index of the current stored record, -1 when none
    bool bof_ = true;
    bool eof_ = true;
    provider::Row current_values_;  // the current record as stored
    provider::Row buffer_;          // the record being edited or inserted
    int insert_pos_ = -1;           // where the new record goes while inserting
    bool modified_ = false;
    int refused_field_ = -1;  // the field the last failed post was refused for
    int disable_count_ = 0;
    bool disabled_active_ = false;  // open state when the controls were disabled
    std::vector<TDataLink*> links_;
};
