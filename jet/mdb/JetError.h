// JetError: the wording of the reader's failures, so that every message names the file and the
// place inside it in the same way.
#pragma once

#include <cstdint>
#include <string>

#include "base/Status.h"
#include "jet/Foundation.h"

namespace jet::mdb {

// kCorrupt: "the Jet file <path> is damaged: <what>".
Status CorruptFile(const std::string& path, const std::string& what);
// The same, with the page at fault named before `what`.
Status CorruptPage(const std::string& path, std::uint32_t page, const std::string& what);

}  // namespace jet::mdb
