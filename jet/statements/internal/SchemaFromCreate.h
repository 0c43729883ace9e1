// SchemaFromCreate: the Paradox table layout that a CREATE TABLE statement describes.
//
// Types: TEXT(n) -> Alpha of n bytes in the table's code page (1..255, default 255); MEMO -> Memo;
// LONG/INTEGER -> Long; SHORT -> Short; BYTE -> Short; DOUBLE/FLOAT/REAL/SINGLE -> Number;
// CURRENCY -> Money; DATETIME -> Timestamp; DATE -> Date; TIME -> Time; BIT/YESNO -> Logical;
// COUNTER -> Autoincrement; DECIMAL(p, s) -> BCD with s digits after the point (p <= 32);
// BINARY(n) -> Bytes (1..255); LONGBINARY -> Binary. The primary key must be the leading columns
// (the format keeps keys first). NOT NULL is accepted on key columns only: Paradox tables have
// no other place to keep it, and it is not dropped silently.
#pragma once

#include "jet/paradox/ParadoxTable.h"
#include "jet/sql/Ast.h"

namespace jet {

// The schema (code page 932), or kInvalidArgument / kUnsupported naming the column at fault.
base::Result<paradox::TableSchema> SchemaFromCreate(const sql::CreateTableStatement& create);

}  // namespace jet
