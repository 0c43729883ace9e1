// ParadoxTable: one Paradox table (the .DB file and its family: .PX primary index, .MB memo file)
// opened for reading or writing: the contract the SQL engine and the provider rely on. The engine
// behind it owns the format, the locking and the crash safety (FORMAT.md).
//
// Every write operation is atomic and durable when it returns ok: after a crash at any instant the
// next open finds the table as before the operation or as after it. A failed write leaves the table
// as it was. Readers share the table; a writer holds it alone (kInUse after a few seconds' wait).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "base/Value.h"
#include "jet/paradox/Bookmark.h"

namespace jet::paradox {

enum class FieldType : std::uint8_t {
    kAlpha = 0x01,
    kDate = 0x02,
    kShort = 0x03,
    kLong = 0x04,
    kCurrency = 0x05,
    kNumber = 0x06,
    kLogical = 0x09,
    kMemo = 0x0C,
    kBlob = 0x0D,
    kFormattedMemo = 0x0E,
    kOle = 0x0F,
    kGraphic = 0x10,
    kTime = 0x14,
    kTimestamp = 0x15,
    kAutoIncrement = 0x16,
    kBcd = 0x17,
    kBytes = 0x18,
};

struct FieldDef {
    std::u16string name;
    FieldType type = FieldType::kAlpha;
    std::uint16_t size = 0;  // bytes in the record (Alpha: characters in code-page bytes; BCD:
                             // digits after the point)
};

struct TableSchema {
    std::vector<FieldDef> fields;
    int key_fields = 0;  // the first key_fields fields form the primary key (0: not keyed)
    int code_page = 932;
    // Filled in when a table is opened. Create writes level 5 and takes block_size (1024,
    // 2048, 3072 or 4096; 0 means 4096, the size at which the program's four-column table holds
    // a million rows: at most 65,535 blocks fit in a table).
    int file_version = 0;
    int block_size = 0;
};

using Record = std::vector<base::Value>;  // one Value per field, in field order

// Value mapping between the fields and base::Value: Alpha/Memo/FormattedMemo -> kText;
// Short/Long/AutoIncrement -> kInt; Number -> kDouble; Currency -> kDouble (the field holds a
// double); BCD -> kDecimal; Date -> kDate; Time -> kTime; Timestamp -> kTimestamp;
// Logical -> kBool; Blob/Ole/Graphic/Bytes -> kBytes (Bytes read back at the full field size).
// A blank field reads as NULL, and an empty text is stored as blank, so it reads back as NULL.
// Writing also takes kInt for Number/Currency/BCD, kCurrency and kDecimal for Number/Currency,
// kTimestamp at midnight for Date and kDate for Timestamp; other types are kTypeMismatch.

class RowCursor {
  public:
    virtual ~RowCursor() = default;
    // Fills the next row; false at the end.
    virtual base::Result<bool> Next(Record& row, Bookmark& bookmark) = 0;
};

// Encodes rows into records exactly as Appender::Add does, so that rows can be encoded on other
// threads than the one appending. Each thread uses an encoder of its own.
class RecordEncoder {
  public:
    virtual ~RecordEncoder() = default;
    virtual std::size_t record_size() const = 0;
    // Encodes `row` into out[0 .. record_size()). A failure means that Add refuses the row too;
    // its message is Add's to give, as only the appender knows the row's number.
    virtual base::Status Encode(const Record& row, std::uint8_t* out) = 0;
    // Encodes a row given as one pointer per field (null for NULL) whose values all have their
    // fields' own shapes, into the bytes Encode would make of it; false when any value needs
    // more than that (Encode then decides), leaving out[0 .. record_size()) unspecified.
    virtual bool EncodeShaped(const base::Value* const* row, std::uint8_t* out) = 0;
};

// A batch of rows appended as one atomic write: nothing is visible to others, nor survives a
// crash, before Commit returns ok. Destroyed without Commit, it leaves the table as it was.
class Appender {
  public:
    virtual ~Appender() = default;
    // Adds one row; errors name the column, the row (1-based within the batch) and the value.
    virtual base::Status Add(const Record& row) = 0;
    // An encoder for AddEncoded; null when records of this table cannot be made apart from the
    // append (it has memo, binary or autoincrement fields). Destroy it before the appender.
    virtual std::unique_ptr<RecordEncoder> MakeEncoder() = 0;
    // Adds `count` records made by encoders of this appender, back to back, as Add would add
    // their rows one after the other (stopping at the first failure).
    virtual base::Status AddEncoded(const std::uint8_t* records, std::size_t count) = 0;
    virtual base::Status Commit() = 0;
    virtual std::int64_t count() const = 0;
};

constexpr int kDefaultLockTimeoutMs = 3000;

// Locking: every call holds the table's lock while it runs (a byte of the .DB, and on a share a
// marker beside it: FORMAT.md, "Locking"): shared for reading, exclusive for writing. A cursor
// holds its shared lock until it reaches the end or is destroyed, an appender its exclusive lock
// until Commit or destruction. Bookmarks stay valid until the table changes; Update and Delete find
// a row whose bookmark moved by its key (keyed tables) or by its original values (unkeyed ones).
class Table {
  public:
    virtual ~Table() = default;

    enum class Access : std::uint8_t { kRead, kWrite };

    // Opens dir/name.DB (the name without extension; matched case-insensitively). A write
    // left unfinished by a crash is rolled back first. Locks are taken per operation (see
    // above), each waiting up to lock_timeout_ms before failing with kInUse. kNotFound only
    // when there is no such table (or folder); a file of it that goes missing while it is
    // opened is a kIoError naming that file.
    static base::Result<std::unique_ptr<Table>> Open(base::Env* env, const std::string& dir,
                                                     const std::u16string& name, Access access,
                                                     int lock_timeout_ms = kDefaultLockTimeoutMs);
    // Creates a new, empty table (kInvalidArgument when one of that name exists). Key fields
    // may not be memo or binary fields.
    static base::Status Create(base::Env* env, const std::string& dir, const std::u16string& name,
                               const TableSchema& schema,
                               int lock_timeout_ms = kDefaultLockTimeoutMs);
    // Whether two folder-and-name pairs reach one table: the same .DB file, whatever the links
    // and spellings on the way. False when either table does not exist.
    static base::Result<bool> SameTable(base::Env* env, const std::string& dir_a,
                                        const std::u16string& a, const std::string& dir_b,
                                        const std::u16string& b);
    // Removes the table's files: .DB, .PX, .MB, secondary indexes and validity checks.
    static base::Status Drop(base::Env* env, const std::string& dir, const std::u16string& name,
                             int lock_timeout_ms = kDefaultLockTimeoutMs);

    virtual const TableSchema& schema() const = 0;
    virtual std::int64_t row_count() const = 0;

    virtual base::Result<std::unique_ptr<RowCursor>> Scan() = 0;
    // Removes every row; returns how many there were.
    virtual base::Result<std::int64_t> DeleteAll() = 0;
    // The appender refers to this table and must be destroyed before it.
    virtual base::Result<std::unique_ptr<Appender>> BeginAppend() = 0;
    // Adds one row (in key order in a keyed table); `stored`, when given, receives the row as
    // stored (autoincrement values filled in, empty texts as NULL).
    virtual base::Result<Bookmark> Insert(const Record& row, Record* stored) = 0;
    // Replaces the row read as `original` (kConflict when it changed or vanished since).
    // Insert's and Update's messages name no row number: the caller names the one row.
    virtual base::Result<Bookmark> Update(Bookmark bookmark, const Record& original,
                                          const Record& row) = 0;
    virtual base::Status Delete(Bookmark bookmark, const Record& original) = 0;
};

}  // namespace jet::paradox
