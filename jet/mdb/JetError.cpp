// Messages of the Jet file reader.
#include "jet/mdb/JetError.h"

namespace jet::mdb {

// Corruption messages are built in layers: CorruptPage puts the page number before the detail and
// leaves the path and status code to CorruptFile.
Status CorruptFile(const std::string& path, const std::string& what) {
    return Status(Code::kCorrupt,
                  "Jet データベース ファイル \"" + path + "\" が壊れています: " + what);
}

Status CorruptPage(const std::string& path, std::uint32_t page, const std::string& what) {
    return CorruptFile(path, "ページ " + std::to_string(page) + ": " + what);
}

}  // namespace jet::mdb
