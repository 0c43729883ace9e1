// The provider interface: what the data-access components need of a data provider, and what a
// provider (such as the Jet provider with its Paradox driver) implements. Modelled on the usual
// data-source / session / command / rowset split. Qt-free; errors are base::Status values, whose
// code the components turn into a numeric error code and whose message is the provider's
// description of the failure.
#pragma once

#include <cassert>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Status.h"
#include "base/Value.h"
#include "provider/ConnectionProperties.h"

namespace provider {

using base::Result;
using base::Status;
using base::Value;

// Column types as a consumer sees them.
enum class DataType : std::uint8_t {
    kBoolean,
    kUInt8,
    kInt16,
    kInt32,
    kInt64,
    kSingle,
    kDouble,
    kCurrency,
    kDecimal,
    kDate,
    kTime,
    kTimestamp,
    kText,        // bounded text (size = maximum characters, or bytes in the table's code page)
    kMemo,        // unbounded text
    kBinary,      // bounded bytes
    kLongBinary,  // unbounded bytes (BLOB, OLE, graphic)
    kGuid,
};

struct ColumnInfo {
    std::u16string name;
    DataType type = DataType::kText;
    std::uint32_t size = 0;      // for kText and kBinary
    std::uint8_t precision = 0;  // for kDecimal
    std::uint8_t scale = 0;      // for kDecimal
    bool nullable = true;
    bool read_only = false;  // an autoincrement column: the table fills it
    bool key = false;        // part of the primary key
};

using Row = std::vector<Value>;
using Bookmark = std::uint64_t;

// Row changes on the table behind an updatable rowset. Each call is one atomic write to the
// table. `original` holds the values that the consumer read: an update or delete fails with
// kConflict (and writes nothing) when the stored row no longer equals them or has gone.
class IRowChange {
  public:
    virtual ~IRowChange() = default;
    // Inserts a row (read-only columns are ignored and filled by the table); returns its
    // bookmark and, in `stored`, the row as the table holds it (autoincrement filled in).
    virtual Result<Bookmark> InsertRow(const Row& values, Row* stored) = 0;
    // Replaces the row at `bm`; returns the (possibly new) bookmark of the changed row.
    virtual Result<Bookmark> UpdateRow(Bookmark bm, const Row& original, const Row& values) = 0;
    virtual Status DeleteRow(Bookmark bm, const Row& original) = 0;
    // After a failed InsertRow or UpdateRow: the column whose value was refused (a value that
    // does not fit, NULL or a duplicate in the primary key), or -1 when the row was refused as a
    // whole (changed meanwhile, table in use) or the last call succeeded.
    virtual int RefusedColumn() const { return -1; }
};

// A forward-only stream of rows from a row-returning command.
class IRowset {
  public:
    virtual ~IRowset() = default;
    virtual const std::vector<ColumnInfo>& Columns() const = 0;
    // Fills `row` (one Value per column) and `bm`; returns false at the end.
    virtual Result<bool> Next(Row& row, Bookmark& bm) = 0;
    // The next rows at once, as many calls of Next would give them: fills rows[0, n) and
    // bookmarks[0, n) (bookmarks.size() == rows.size()) and sets n. Fewer rows than asked for
    // with Ok means the stream has ended; a failure is returned with n the rows read before it.
    virtual Status NextRows(std::span<Row> rows, std::span<Bookmark> bookmarks, std::size_t& n) {
        assert(bookmarks.size() == rows.size());
        for (n = 0; n < rows.size(); ++n) {
            Result<bool> more = Next(rows[n], bookmarks[n]);
            if (!more.ok()) return more.status();
            if (!*more) break;
        }
        return Status::Ok();
    }
    // How many rows the stream is expected to hold, for sizing the consumer's buffers; -1 when
    // unknown. A hint only: the stream may end earlier or later.
    virtual std::int64_t ExpectedRows() const { return -1; }
    // The row-change interface when the result can be updated (a single Paradox table opened
    // for writing), else null. Valid as long as the rowset lives; it may outlive the stream's end.
    virtual IRowChange* RowChange() = 0;
};

struct CommandOptions {
    // A command running longer than this is stopped and fails with kTimeout, its writes undone.
    // Zero means no limit.
    std::chrono::milliseconds timeout{30'000};
    // Values for the statement's "?" markers, in order of appearance; a statement with more
    // markers than values fails with kInvalidArgument.
    std::vector<Value> parameters;
};

struct CommandResult {
    std::int64_t rows_affected = -1;  // -1 for row-returning commands
    std::unique_ptr<IRowset> rowset;  // null for commands that return no rows
};

// A session: the context in which commands run. Used from one thread.
class ISession {
  public:
    virtual ~ISession() = default;
    // Runs one statement given as text (UTF-16).
    virtual Result<CommandResult> Execute(std::u16string_view text,
                                          const CommandOptions& options) = 0;
};

enum class AccessMode : std::uint8_t { kUnknown = 0, kRead = 1, kWrite = 2, kReadWrite = 3 };

// An open data source.
class IDataSource {
  public:
    virtual ~IDataSource() = default;
    // The connection text that describes this open data source; a new connection opened from
    // this text alone reaches the same data source with the same settings (the provider included).
    virtual std::u16string ConnectionString() const = 0;
    virtual Result<std::unique_ptr<ISession>> OpenSession() = 0;
};

struct OpenParams {
    ConnectionProperties properties;  // the parsed connection text, Provider included
    AccessMode mode = AccessMode::kUnknown;
    std::u16string user_id;
    std::u16string password;
};

class IProvider {
  public:
    virtual ~IProvider() = default;
    virtual std::u16string_view Name() const = 0;
    // Opens a data source; fails with the provider's description naming what is wrong.
    virtual Result<std::unique_ptr<IDataSource>> Open(const OpenParams& params) = 0;
};

}  // namespace provider
