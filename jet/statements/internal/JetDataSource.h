// The data-source open of the Jet provider: checks and resolves the connection settings for the
// Paradox 5.x driver and hands a session the folder it works in.
//
// Data Source is the Paradox folder, resolved against the process's current directory; Extended
// Properties must select "Paradox 5.x"; Mode is the access mode (from the open parameters, else
// from the text's Mode key, else read/write); the user must be empty (or Admin) with an empty
// password. The folder must exist, be a directory and be readable, and writable for any mode
// that writes. Failures carry a Japanese description naming the path or the setting at fault.
#pragma once

#include <memory>

#include "base/Env.h"
#include "provider/Provider.h"

namespace jet {

base::Result<std::unique_ptr<provider::IDataSource>> OpenJetDataSource(
    base::Env* env, const provider::OpenParams& params);

}  // namespace jet
