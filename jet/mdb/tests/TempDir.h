// Test helpers: the temporary folder, and whole-file reads and writes.
#pragma once

#include <fstream>
#include <string>

#include "base/testing/TempDir.h"

namespace jet::mdb::testing {

using base::testing::TempDir;

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace jet::mdb::testing
