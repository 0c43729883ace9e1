// ExportFormat: prints rows read by the reader the way mdb-export prints them with
// -D '%Y-%m-%d' -T '%Y-%m-%d %H:%M:%S' -b hex, so that the compatibility test can compare the two
// readers record by record.
#pragma once

#include <string>

#include "base/Value.h"
#include "jet/mdb/MdbDatabase.h"

namespace jet::mdb::testing {

// One field as mdb-export prints it (NULL is the empty string).
std::string FormatField(const ColumnDef& column, const base::Value& v);

}  // namespace jet::mdb::testing
