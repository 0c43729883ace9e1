// CellParser: the text forms of a CSV header cell ("name:TYPE") and of a value of each type.
//   TYPE: LONG, INTEGER, BYTE, TEXT(n), MEMO, DOUBLE, SINGLE, CURRENCY, DATETIME, YESNO
//   an empty unquoted cell is NULL; "" is the empty text (an error for other types);
//   integers in decimal; DOUBLE and SINGLE as decimal or exponent notation; CURRENCY as a decimal
//   of up to 4 places; DATETIME as YYYY-MM-DD or YYYY-MM-DD HH:MM:SS (years 100 to 9999);
//   YESNO as 1/0, true/false or yes/no (never NULL).
#pragma once

#include <string_view>

#include "base/Status.h"
#include "base/Value.h"
#include "tools/mkmdb/TableLayout.h"

namespace mkmdb {

base::Result<ColumnSpec> ParseColumnHeader(std::string_view cell);

// The type as written in a header, for messages ("TEXT(50)").
std::string TypeName(const ColumnSpec& spec);

// The value of one cell; the message says what is wrong with the text (without its position).
base::Result<base::Value> ParseCell(const ColumnSpec& spec, std::string_view text, bool quoted);

}  // namespace mkmdb
