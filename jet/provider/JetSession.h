// The session of the Jet provider: runs statements over the Paradox folder of an open data source.
#pragma once

#include <memory>
#include <string>

#include "db/provider/Provider.h"
#include "jet/io/Env.h"

namespace jet {

// What an open data source hands its sessions.
struct JetDataSourceSettings {
    std::string folder;      // the Paradox folder, as an absolute path
    bool read_only = false;  // opened without write access
};

std::unique_ptr<provider::ISession> MakeJetSession(Env* env, JetDataSourceSettings settings);

}  // namespace jet
