// AbsolutePath: a path as the process's current folder makes it absolute, for messages and for a
// data source that must not move when the current folder does.
#pragma once

#include <string>

#include "base/Status.h"

namespace jet {

// `path` made absolute against the current folder, with ".", empty parts and repeated
// separators dropped. ".." is kept, so that the result names what the relative path names.
// Fails (kIoError) only when the current folder cannot be had.
base::Result<std::string> AbsolutePath(const std::string& path);

}  // namespace jet
