// TableFiles: finds the files of one table in a folder, so that each table's files are its own.
//
// The .DB is "NAME.DB" matched without regard to ASCII case (files come from systems that ignore
// case); of several, the one whose name part is spelled exactly as asked wins, and two equally
// good ones (T.DB beside T.db, or T.DB beside t.DB when neither spelling was asked for) are
// refused naming both. Companions (.PX, .MB, .VAL, secondary indexes) go with the .DB the same
// way: the exact spelling of its name part first; a companion spelled otherwise belongs to it
// only when no other .DB of the folder is spelled that way (T.DB and t.DB each keep their own
// files), and two equally good candidates are refused naming both.
//
// A .DB reached through a symbolic link stands for the file the link leads to: its companions,
// the engine's marker and its journal are the ones beside the real file, named after it, so that
// two paths to one table lock and journal the same files. The marker and journal are named after
// the .DB exactly.
#pragma once

#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"

namespace jet::paradox {

// What follows NAME.DB.j2p-marker in the name of a marker renamed away on release (TableMarker.h).
inline constexpr char kReleasedMarkerInfix[] = ".gone-";

struct TableFiles {
    std::string dir;              // the folder that holds the .DB (where a symbolic link leads)
    std::string given_dir;        // the folder the table was asked for in
    std::string label;            // the table name as given, UTF-8, for messages
    std::string db, px, mb;       // file names inside dir
    std::string marker, journal;  // NAME.DB.j2p-marker (a folder), NAME.DB.j2p-journal
    std::vector<std::string> released;  // markers renamed away on release, still there
    std::vector<std::string> others;    // the other companions found: .VAL, secondary indexes
    std::string link;                   // the path asked for, when the .DB is a symbolic link
    bool exists = false;                // the .DB is there
    bool has_secondary = false;         // .Xnn/.Ynn/.XGn/.YGn files beside it

    // Those secondary indexes' files (also among others), for the messages that name them.
    std::vector<std::string> secondary;

    std::string Path(const std::string& name) const { return base::JoinPath(dir, name); }

    // Resolves the files for `name` (no extension). kInvalidArgument for a name that could
    // leave the folder or is empty, or for files that cannot be told apart (naming them);
    // kNotFound for a folder that does not exist; kIoError for a .DB that is not a regular file
    // or a symbolic link that leads nowhere.
    static base::Result<TableFiles> Find(base::Env* env, const std::string& dir,
                                         const std::u16string& name);

    // A write changes the files in place, so none of them may also be reachable under another
    // name, where another lock would guard it: kUnsupported naming the file when the .DB, .PX or
    // .MB has more than one name (a hard link) or a companion is a symbolic link.
    base::Status CheckSingleNames(base::Env* env) const;
};

}  // namespace jet::paradox
