// TableFiles: finds the files of one table in a folder. The table name is matched to "NAME.DB"
// without regard to ASCII case; the primary index (.PX), memo file (.MB), the engine's own lock
// file and journal are named after the .DB actually found.
#pragma once

#include <string>

#include "base/Env.h"
#include "base/Status.h"
#include "jet/Foundation.h"

namespace jet::paradox {

struct TableFiles {
    std::string dir;
    std::string label;       // the table name as given, UTF-8, for messages
    std::string db, px, mb;  // file names inside dir
    std::string lock, journal;
    bool exists = false;         // the .DB is there
    bool has_secondary = false;  // .Xnn/.Ynn/.XGn/.YGn files beside it

    std::string Path(const std::string& name) const { return JoinPath(dir, name); }

    // Resolves the files for `name` (no extension). kInvalidArgument for a name that could
    // leave the folder or is empty; kNotFound for a folder that does not exist.
    static Result<TableFiles> Find(Env* env, const std::string& dir, const std::u16string& name);
};

}  // namespace jet::paradox
