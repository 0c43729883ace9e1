// DBGridSource: the dataset as the data-aware grid sees it. Fields by position, records by
// position as the grid shows them (a record being inserted at its place), the current record
// with its edit state, and the record operations the grid starts on the user's behalf. Texts
// are the fields' own text forms. Operations that fail throw Exception (the message says what
// went wrong and names the object at fault) and leave the dataset as it was.
#pragma once

#include <QString>
#include <cstdint>

class DBGridSource {
  public:
    enum class State : std::uint8_t { kInactive, kBrowse, kEdit, kInsert };

    struct Column {
        QString name;
        int display_width = 10;    // characters a column shows by default
        int max_length = 0;        // characters the cell takes (0: no limit of its own)
        bool read_only = false;    // filled by the table (an autoincrement number)
        bool blob = false;         // memo or binary: a placeholder, not edited in the cell
        bool right_align = false;  // numbers
    };

    // What the source tells the grid. Nothing is told while the dataset's controls are disabled;
    // when they are enabled again, one kDataSet or kActive brings the grid up to date.
    enum class Change : std::uint8_t {
        kActive,     // opened or closed, or fields made anew: everything is new
        kDataSet,    // any number of records changed, came or went
        kRecord,     // the current record's values changed
        kState,      // browse, edit or insert
        kScrolled,   // another record became current
        kUpdateData  // a post is about to happen: write what the cell editor holds
    };
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void SourceChanged(Change change) = 0;
        // The source is being destroyed: forget it without calling it again.
        virtual void SourceDestroyed() = 0;
    };

    virtual ~DBGridSource() = default;

    // One listener at a time (null to detach).
    virtual void SetListener(Listener* listener) = 0;

    virtual State GetState() const = 0;
    virtual int ColumnCount() const = 0;
    virtual Column ColumnAt(int column) const = 0;
    // Records in display order, a record being inserted included.
    virtual int RowCount() const = 0;
    // The current record's position, -1 when there is none.
    virtual int CurrentRow() const = 0;
    // One cell as shown, and as an editor starts with; for the current record in edit or insert
    // state, from the edit buffer.
    virtual QString DisplayText(int row, int column) const = 0;
    virtual QString EditText(int row, int column) const = 0;

    // True when the result takes changes at all.
    virtual bool CanModify() const = 0;
    // True when typing into a cell may start an edit of its record.
    virtual bool AutoEdit() const = 0;
    // True when the record in edit or insert state has a changed field.
    virtual bool Modified() const = 0;

    // Makes the record shown at `row` current. Leaves an edit first (a modified record is
    // posted, an untouched one dropped); `row` counts as before that.
    virtual void MoveTo(int row) = 0;
    virtual void Edit() = 0;
    // A new record before the current one (Insert) or after the last (Append).
    virtual void Insert() = 0;
    virtual void Append() = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    // After a record operation failed because its post was refused: the column whose value was
    // refused, -1 when the record was refused as a whole or nothing failed.
    virtual int RefusedColumn() const = 0;
    // Deletes the current record (drops it while it is being inserted).
    virtual void Delete() = 0;
    // Sets one field of the record in edit or insert state from the text the user typed;
    // throws when the text is no value of the field.
    virtual void SetText(int column, const QString& text) = 0;
};
