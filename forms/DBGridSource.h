// DBGridSource: the dataset as the data-aware grid sees it. Fields by position, records by
// position, the current record with its edit buffer and state, and the record operations the
// grid starts on the user's behalf. Operations that fail throw Exception (the message says what
// went wrong and names the object at fault) and leave the dataset as it was.
#pragma once

#include <QString>
#include <cstdint>

#include "db/provider/Provider.h"
#include "jet/base/Value.h"

class DBGridSource {
  public:
    enum class State : std::uint8_t { kInactive, kBrowse, kEdit, kInsert };

    struct Column {
        QString name;
        provider::DataType type = provider::DataType::kText;
        std::uint32_t size = 0;  // maximum characters or bytes of bounded text and binary
        std::uint8_t scale = 0;  // digits after the point of an exact decimal
        bool read_only = false;  // filled by the table (an autoincrement number)
    };

    // What the source tells the grid. Nothing is told while the dataset's controls are disabled;
    // when they are enabled again, one kDataSet (or kActive) brings the grid up to date.
    enum class Change : std::uint8_t {
        kActive,   // opened or closed: fields and records are all new
        kDataSet,  // any number of records changed, came or went
        kRecord,   // the current record's values changed
        kState,    // browse, edit or insert
        kScrolled  // another record became current
    };
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void SourceChanged(Change change) = 0;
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
    // One cell; for the current record in edit or insert state, the edit buffer.
    virtual jet::Value ValueAt(int row, int column) const = 0;

    // True when the result takes changes at all.
    virtual bool CanModify() const = 0;
    // True when typing into a cell may start an edit of its record.
    virtual bool AutoEdit() const = 0;
    // True when the record in edit or insert state has a changed field.
    virtual bool Modified() const = 0;

    // Makes the record at `row` current; leaves an edit first the way CheckBrowseMode does.
    virtual void MoveTo(int row) = 0;
    virtual void Edit() = 0;
    // A new record before the current one (Insert) or after the last (Append).
    virtual void Insert() = 0;
    virtual void Append() = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual void Delete() = 0;
    // Posts a modified record, drops an unmodified one; nothing in browse state.
    virtual void CheckBrowseMode() = 0;
    // Sets one field of the record in edit or insert state.
    virtual void SetValue(int column, const jet::Value& value) = 0;
};
