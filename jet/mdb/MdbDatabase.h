// MdbDatabase: a Jet 3 or Jet 4 database file opened read-only and shared: its user tables, their
// columns, and a stream of their rows. Every structure is checked against the file: a damaged file
// fails with kCorrupt naming the file and what is wrong, never with a crash, a hang or rows left
// out. The layout it reads is described in FORMAT.md beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/JetName.h"  // JetNamesEqual: match column names the way Columns() matches tables
#include "base/Status.h"
#include "base/Value.h"

namespace jet::mdb {

enum class ColumnType : std::uint8_t {
    kBoolean = 0x01,
    kByte = 0x02,
    kInteger = 0x03,
    kLong = 0x04,
    kCurrency = 0x05,
    kSingle = 0x06,
    kDouble = 0x07,
    kDateTime = 0x08,
    kBinary = 0x09,
    kText = 0x0A,
    kOle = 0x0B,
    kMemo = 0x0C,
    kGuid = 0x0F,
    kNumeric = 0x10,
    // Other codes (newer engines' complex columns and the like) are passed on as stored; reading
    // such a column fails with kUnsupported naming it.
};

struct ColumnDef {
    std::u16string name;
    ColumnType type = ColumnType::kText;
    std::uint16_t size = 0;  // bytes as stored (Text: characters x 2 in Jet 4, x 1 in Jet 3)
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    bool auto_number = false;
};

// Value mapping: Boolean -> kBool (never NULL); Byte/Integer/Long -> kInt; Currency -> kCurrency
// (exact); Single/Double -> kDouble; DateTime -> kTimestamp (ms, see jet/base/DateTime.h);
// Text/Memo -> kText; Binary/Ole -> kBytes; Guid -> kGuid (the 16 bytes as stored);
// Numeric -> kDecimal (scale from the column). NULL stays NULL, apart from ''.

class RowCursor {
  public:
    virtual ~RowCursor() = default;
    // Fills `row` with the selected columns, in the order asked for; false at the end (after
    // checking that every row of the table was seen). Rows come in storage order; a row moved to
    // another page comes in its original place. The Values' buffers are reused from call to call.
    // After a failure every further call returns the same failure.
    virtual base::Result<bool> Next(std::vector<base::Value>& row) = 0;
    // The next rows at once, as many calls of Next would give them: fills rows[0, n) and sets n.
    // Fewer rows than asked for with Ok means the end (checked as by Next); a failure is
    // returned with n the rows read before it.
    virtual base::Status NextRows(std::span<std::vector<base::Value>> rows, std::size_t& n) = 0;
};

// A scan cut into pieces of consecutive pages, for reading on several threads at once: reading
// the pieces' cursors one after the other gives exactly the rows of Scan, in the same order, with
// the same errors. It stays valid after the Database is destroyed.
class PiecedScan {
  public:
    virtual ~PiecedScan() = default;
    virtual std::size_t piece_count() const = 0;
    // A cursor over the rows of piece `k` (< piece_count()). May be called, and its cursor read,
    // on any thread, several pieces at once. Its Next returns false at the end of the piece,
    // without the row-count check of Scan: that is CheckRowCount's.
    virtual base::Result<std::unique_ptr<RowCursor>> OpenPiece(std::size_t k) const = 0;
    // Once every piece has been read to its end: kCorrupt unless `rows`, their total, is the
    // number of rows the table definition records.
    virtual base::Status CheckRowCount(std::uint64_t rows) const = 0;
};

class Database {
  public:
    virtual ~Database() = default;
    // Opens read-only without locking. kNotFound when the file does not exist; kCorrupt when it
    // is not a Jet file or its catalogue is damaged.
    static base::Result<std::unique_ptr<Database>> Open(base::Env* env, const std::string& path);

    virtual int jet_version() const = 0;  // 3 or 4 (later engines' files, read alike, give 4)
    // User tables, in catalogue order.
    virtual base::Result<std::vector<std::u16string>> TableNames() = 0;
    // Columns of a table (name matched case-insensitively); kNotFound names the table.
    virtual base::Result<std::vector<ColumnDef>> Columns(const std::u16string& table) = 0;
    // Streams the rows of a table, only the columns whose indexes (into Columns()) are given;
    // kInvalidArgument for an index out of range. The cursor stays valid after the Database is
    // destroyed.
    virtual base::Result<std::unique_ptr<RowCursor>> Scan(const std::u16string& table,
                                                          const std::vector<int>& columns) = 0;
    // The same scan in pieces of at most `pages_per_piece` pages of the table (at least 1).
    virtual base::Result<std::unique_ptr<PiecedScan>> ScanInPieces(
        const std::u16string& table, const std::vector<int>& columns,
        std::uint32_t pages_per_piece) = 0;
};

}  // namespace jet::mdb
