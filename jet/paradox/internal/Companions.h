// Companions: what a write checks first about the files beside a table's .DB. A table's files
// are one unit; a .DB copied or restored without the rest, or with an older or shorter memo
// file, must not be written to: a new .MB made in place of a missing one, or new values put past
// the end of a cut one, would make old records show other records' values, and the real file
// could never be put back.
#pragma once

#include "base/Env.h"
#include "base/Status.h"
#include "jet/paradox/internal/TableFiles.h"
#include "jet/paradox/internal/TableHeader.h"

namespace jet::paradox {

// Checks, for a write to the table whose .DB has `header` (the caller holds the table
// exclusively): that none of its files has another name (TableFiles::CheckSingleNames); that a
// keyed table's .PX is there, a regular file, and as long as its own header says; and that a
// table with memo or binary fields has its .MB, a regular file that holds every value the
// records of the block chain point at. kCorrupt naming the file otherwise (kIoError for a file
// that is not a regular one, kUnsupported for a file with another name).
base::Status CheckCompanions(base::Env* env, const TableFiles& files, const TableHeader& header);

// The message for the table's memo file (name == files.mb) or primary index that is not there.
base::Status MissingCompanion(const TableFiles& files, const std::string& name);

}  // namespace jet::paradox
