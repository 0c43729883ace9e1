// MdbExportOracle: compares what the reader reads from a Jet file with what mdb-export (from
// mdbtools, run as a separate process) prints for it, leaving out only the cases where
// mdb-export is known to be wrong (see FORMAT.md beside the reader).
#pragma once

#include <string>

namespace jet::mdb::testing {

// True when mdb-export can be run here.
bool HaveMdbTools();

// Adds a test failure for every difference between the two readers over every table of the
// file: table names, column names, and the set of rows. `jet3_charset` is handed to mdb-export
// for Jet 3 text (a name iconv knows, such as "CP1252" or "CP932").
void ExpectSameAsMdbExport(const std::string& path, const std::string& jet3_charset);

}  // namespace jet::mdb::testing
