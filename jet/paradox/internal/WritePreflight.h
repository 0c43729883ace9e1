// WritePreflight: what is checked before a write changes anything, so that a write that could
// not finish is refused with every file as it was and no journal made, rather than failing half
// way (a .PX that cannot be written would otherwise be found only at the commit, after the .DB
// changed in place). Each refusal names the file or setting at fault and says that reading is
// not affected: none of these checks is made for a read.
//
// "Cannot be written" is what the operating system says for this user (access(2)): permission
// bits, a read-only mount, an immutable file. Root passes the permission bits, as it would in
// the write itself.
#pragma once

#include <memory>
#include <string>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/paradox/internal/TableFiles.h"
#include "jet/paradox/internal/TableHeader.h"

namespace jet::paradox {

// Before a write to an existing table of `schema`: other programs' lock files (ForeignLocks.h),
// the folder (the journal goes there), and each file the write changes (the .DB; the .PX of a
// keyed table; the .MB of a table with memo or binary fields) readable and writable, opened for
// writing where access(2) says yes (some mounts answer it from modes of their own). A file that
// is not there, or not a regular file, is left to CheckCompanions.
base::Status CheckWriteAllowed(base::Env* env, const TableFiles& files, const TableSchema& schema);

// kReadOnly naming the .DB when `header` (read under the write's lock) has its write protection
// set (offset 0x38).
base::Status CheckWriteProtection(const TableFiles& files, const TableHeader& header);

// Before the table `files` names (which does not exist) is created: other programs' lock files,
// the folder, and no file standing that would be taken for one of the new table's (.PX, .MB,
// .VAL, secondary indexes of that name in any case): kInvalidArgument naming them. A .PX or .MB
// beside `unfinished_db` (the temporary .DB of a create that a crash stopped) is that create's
// own, and does not count.
base::Status CheckCreateAllowed(base::Env* env, const TableFiles& files,
                                const std::string& unfinished_db);

// Before the table is dropped: other programs' lock files, the folder, and the header's write
// protection (a .DB whose header cannot be read can still be dropped).
base::Status CheckDropAllowed(base::Env* env, const TableFiles& files);

// kReadOnly naming the table, the kind of file and the path when this user may not write the
// table's file `name` (files.db, files.px or files.mb), kIoError when it may not even read it;
// ok when it may, or when the file is not there or not a regular file.
base::Status CheckFileWritable(base::Env* env, const TableFiles& files, const std::string& name);

// kIoError naming the table, the kind of file and the path when this user may not read the
// table's file `name` (files.db, files.px or files.mb); ok when it may, or when it is not there.
base::Status CheckReadable(base::Env* env, const TableFiles& files, const std::string& name);

// Opens the table's file `name` (files.db, files.px or files.mb) for reading; a file this user
// may not read is refused naming the table, the kind of file and the path.
base::Result<std::unique_ptr<base::File>> OpenToRead(base::Env* env, const TableFiles& files,
                                                     const std::string& name);

}  // namespace jet::paradox
