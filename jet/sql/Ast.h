// The statements the Jet SQL front end understands, as the parser hands them to execution.
// Names are kept exactly as written (brackets removed); matching them against tables and columns is
// case-insensitive and happens at execution.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Value.h"

namespace jet::sql {

// Where a table lives: the session's own Paradox folder, a Jet database file, or another
// Paradox folder. Paths are kept as written; relative ones resolve against the current directory.
struct Source {
    enum class Kind : std::uint8_t { kSession, kJetFile, kParadoxFolder };
    Kind kind = Kind::kSession;
    std::u16string path;
};

struct TableRef {
    std::u16string name;
    Source source;
    std::size_t position = 0;  // offset of the name in the statement text, for messages
};

struct SelectStatement {
    bool star = false;
    std::vector<std::u16string> columns;  // empty when star
    TableRef from;
};

// One value of a VALUES row: a literal, or the n-th "?" marker (counted from 0 over the whole
// statement), whose value comes with the command.
struct Operand {
    base::Value literal;
    int parameter = -1;
};

struct InsertStatement {
    TableRef target;
    std::vector<std::u16string> columns;  // empty: every column of the target (or matched by name)
    std::optional<SelectStatement> select;
    std::vector<std::vector<Operand>> values;  // the VALUES rows when there is no SELECT
    int parameter_count = 0;                   // "?" markers in the statement
};

struct DeleteStatement {
    TableRef table;
};

// Column types of CREATE TABLE, after synonyms are folded.
enum class SqlType : std::uint8_t {
    kText,        // TEXT, CHAR, VARCHAR [(n)]
    kMemo,        // MEMO, LONGTEXT
    kLong,        // LONG, INTEGER, INT
    kShort,       // SHORT, SMALLINT
    kByte,        // BYTE
    kDouble,      // DOUBLE, FLOAT, REAL
    kSingle,      // SINGLE
    kCurrency,    // CURRENCY, MONEY
    kDateTime,    // DATETIME
    kDate,        // DATE
    kTime,        // TIME
    kBit,         // BIT, YESNO, LOGICAL
    kCounter,     // COUNTER, AUTOINCREMENT
    kDecimal,     // DECIMAL, NUMERIC [(precision [, scale])]
    kBinary,      // BINARY, VARBINARY [(n)]
    kLongBinary,  // LONGBINARY, OLEOBJECT, IMAGE
};

struct ColumnSpec {
    std::u16string name;
    SqlType type = SqlType::kText;
    std::optional<int> size;   // (n), or the precision of DECIMAL
    std::optional<int> scale;  // the second number of DECIMAL
    bool not_null = false;
    bool primary_key = false;  // PRIMARY KEY written on the column
};

struct CreateTableStatement {
    TableRef table;
    std::vector<ColumnSpec> columns;
    std::vector<std::u16string> primary_key;  // from the columns' or the table's PRIMARY KEY
};

struct DropTableStatement {
    TableRef table;
};

using Statement = std::variant<SelectStatement, InsertStatement, DeleteStatement,
                               CreateTableStatement, DropTableStatement>;

}  // namespace jet::sql
