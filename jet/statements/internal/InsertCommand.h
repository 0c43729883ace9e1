// InsertCommand: INSERT INTO … SELECT and INSERT INTO … VALUES as one atomic append to a Paradox
// table. Every column and type is checked before the first row is written; the rows are streamed
// from the source, converted in place and appended as one batch that becomes visible only when
// all of them went in. On any error, and on a time-out, the target stays exactly as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/sql/Ast.h"
#include "jet/statements/internal/Deadline.h"
#include "jet/statements/internal/TableAccess.h"

namespace jet {

// The number of rows inserted (the source's row count).
base::Result<std::int64_t> RunInsert(const TableAccess& access, const sql::InsertStatement& insert,
                                     const std::vector<base::Value>& parameters, Deadline& deadline,
                                     std::int64_t timeout_ms);

}  // namespace jet
