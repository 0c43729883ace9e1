// ForeignLocks: the lock files other Paradox programs keep beside the tables they use.
//
// Their byte layout is not published. What is known is their behaviour: a program using a table
// keeps PDOXUSRS.LCK (PARADOX.LCK in older programs) in the table's folder and NAME.LCK for the
// table itself, and deletes them when its last user there leaves; a crash leaves them behind. So
// a lock file standing there is taken to mean that another program may be writing: every write is
// refused while one stands, and this engine never creates, changes or removes one. Reading goes
// on (those programs' own readers do not stop for it either).
//
// A net file (PDOXUSRS.NET, PARADOX.NET) stays in its folder for good and shows no user by
// itself: it refuses nothing and is left alone.
#pragma once

#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/paradox/internal/TableFiles.h"

namespace jet::paradox {

// The entries of a folder's listing that are other programs' lock files concerning the table
// whose name part (the .DB's name without ".DB") is `table_base`: PDOXUSRS.LCK, PARADOX.LCK and
// TABLE_BASE.LCK, each in any ASCII case. In the order listed.
std::vector<std::string> ForeignLocksAmong(const std::vector<std::string>& entries,
                                           const std::string& table_base);

// Ok when no such lock file stands beside the table: in the folder of its .DB and, when the .DB
// was reached through a symbolic link, in the folder it was asked for in too. kInUse naming every
// one found otherwise.
base::Status CheckForeignLocks(base::Env* env, const TableFiles& files);

}  // namespace jet::paradox
