// Reads every table of the real Jet files in the shared test data and compares it with what
// mdb-export prints for it. Skips when the shared folder or mdbtools is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/mdb/testing/MdbExportOracle.h"

namespace jet::mdb {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReferenceFiles() {
    std::vector<std::string> files;
    const fs::path root = fs::path(J2P_SHARED_DIR) / "testdata" / "mdb";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return files;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
        if (e.path().extension() == ".mdb") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(MdbCompat, EveryReferenceTableReadsLikeMdbExport) {
    const std::vector<std::string> files = ReferenceFiles();
    if (files.empty()) GTEST_SKIP() << "no shared test data";
    if (!testing::HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed";
    for (const std::string& path : files) {
        // Every reference file was written with code page 1252.
        testing::ExpectSameAsMdbExport(path, "CP1252");
    }
}

}  // namespace
}  // namespace jet::mdb
