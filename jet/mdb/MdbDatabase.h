// MdbDatabase: a Jet 3 or Jet 4 database file opened read-only and shared. Draft of the contract
// the SQL engine relies on. Every structure is checked against the file: a damaged file fails with
// kCorrupt naming the file and what is wrong, never with a crash, a hang or rows left out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/base/Status.h"
#include "jet/base/Value.h"
#include "jet/io/Env.h"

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
};

struct ColumnDef {
    std::u16string name;
    ColumnType type = ColumnType::kText;
    std::uint16_t size = 0;   // bytes as stored (Text: characters x 2 in Jet 4, x 1 in Jet 3)
    std::uint8_t precision = 0;
    std::uint8_t scale = 0;
    bool auto_number = false;
};

// Value mapping: Boolean -> kBool; Byte/Integer/Long -> kInt; Currency -> kCurrency (exact);
// Single/Double -> kDouble; DateTime -> kTimestamp (ms, see jet/base/DateTime.h);
// Text/Memo -> kText; Binary/Ole -> kBytes; Guid -> kGuid; Numeric -> kDecimal. NULL stays NULL.

class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Fills `row` with the selected columns; false at the end (after checking that every row of
    // the table was seen).
    virtual Result<bool> Next(std::vector<Value>& row) = 0;
};

class Database {
public:
    virtual ~Database() = default;
    static Result<std::unique_ptr<Database>> Open(Env* env, const std::string& path);

    virtual int jet_version() const = 0;  // 3 or 4
    // User tables, in catalogue order.
    virtual Result<std::vector<std::u16string>> TableNames() = 0;
    // Columns of a table (name matched case-insensitively); kNotFound names the table.
    virtual Result<std::vector<ColumnDef>> Columns(const std::u16string& table) = 0;
    // Streams the rows of a table, only the columns whose indexes (into Columns()) are given.
    virtual Result<std::unique_ptr<RowCursor>> Scan(const std::u16string& table,
                                                    const std::vector<int>& columns) = 0;
};

}  // namespace jet::mdb
