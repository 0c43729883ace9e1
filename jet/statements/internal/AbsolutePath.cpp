// AbsolutePath: the current folder is asked for each time, as the relative path would be resolved
// against it at that moment.
#include "jet/statements/internal/AbsolutePath.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "jet/statements/internal/JetErrors.h"

namespace jet {
using base::Result;

// ".." is not folded into its parent: across a symbolic link that would name another folder than
// the kernel reaches.
Result<std::string> AbsolutePath(const std::string& path) {
    std::string full;
    if (!path.empty() && path[0] == '/') {
        full = path;
    } else {
        std::vector<char> buf(PATH_MAX + 1);
        if (::getcwd(buf.data(), buf.size()) == nullptr) {
            return errors::NoCurrentFolder(errno);
        }
        full = std::string(buf.data()) + "/" + path;
    }
    std::string out;
    size_t pos = 0;
    while (pos <= full.size()) {
        size_t next = full.find('/', pos);
        if (next == std::string::npos) next = full.size();
        std::string part = full.substr(pos, next - pos);
        if (!part.empty() && part != ".") out += "/" + part;
        pos = next + 1;
    }
    return out.empty() ? std::string("/") : out;
}

}  // namespace jet
