// MdbExportOracle: runs mdb-export (from mdbtools, as a separate process) on a Jet file, and
// compares what the reader reads from the file with what mdb-export prints for it, leaving out
// only the cases where mdb-export is known to be wrong (see FORMAT.md beside the reader).
#pragma once

#include <string>
#include <vector>

#include "base/testing/Csv.h"

namespace jet::mdb::testing {

// True when mdb-export can be run here.
bool HaveMdbTools();

struct MdbExportOptions {
    std::string jet3_charset;              // MDB_JET3_CHARSET for Jet 3 text ("CP932"); empty: none
    std::string date_format = "%Y-%m-%d";  // -D: a date without its time
    std::string time_format = "%Y-%m-%d %H:%M:%S";  // -T: a date with its time
    base::testing::CsvQuotes quotes = base::testing::CsvQuotes::kRemove;
};

// The records mdb-export prints for `table` of the file at `path` (binary as hex), its header of
// column names first. A run that fails adds a test failure and returns what it printed.
std::vector<std::vector<std::string>> MdbExport(const std::string& path, const std::string& table,
                                                const MdbExportOptions& options = {});

// Adds a test failure for every difference between the two readers over every table of the
// file: table names, column names, and the set of rows. `jet3_charset` is handed to mdb-export
// for Jet 3 text (a name iconv knows, such as "CP1252" or "CP932").
void ExpectSameAsMdbExport(const std::string& path, const std::string& jet3_charset);

}  // namespace jet::mdb::testing
