// The session of the Jet provider: runs statements over the Paradox folder of an open data source.
#pragma once

#include <memory>
#include <string>

#include "base/Env.h"
#include "provider/Provider.h"

namespace jet {

// What an open data source hands its sessions.
struct JetDataSourceSettings {
    std::string folder;      // the Paradox folder, as an absolute path
    bool read_only = false;  // opened without write access
};

// A session over `settings.folder`. Execute runs one Jet SQL statement (see jet/sql/Parser.h):
// - SELECT * | columns FROM table [IN source]: a rowset streaming the rows; for SELECT * of a
//   Paradox table in a writable data source it offers RowChange(), usable once every row has been
//   read (the read holds the table's shared lock until its end). rows_affected is -1.
// - INSERT INTO table [(columns)] SELECT … | VALUES (…)[, (…)]: one atomic append; columns are
//   matched by name (or by the lists given) and every value is converted by jet/sql/CONVERSIONS.md;
//   on any error or time-out the table is left exactly as it was. rows_affected is the row count.
//   "?" markers in VALUES take CommandOptions::parameters in order.
// - DELETE FROM table: removes every row; rows_affected is how many there were.
// - CREATE TABLE / DROP TABLE (see SchemaFromCreate.h); rows_affected is 0.
// The time-out is checked while rows are copied and before each write; a rowset is read at the
// consumer's pace, outside it. Errors carry Japanese descriptions naming the table, column, file,
// folder, row or value at fault (JetErrors.h).
std::unique_ptr<provider::ISession> MakeJetSession(base::Env* env, JetDataSourceSettings settings);

}  // namespace jet
