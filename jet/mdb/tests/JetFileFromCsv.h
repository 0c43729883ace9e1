// MakeJetFileFromCsv: the reader's tests' fixtures, Jet files made by the sample writer
// (tools/mkmdb) run as a program, from CSV text in its form: a header of name:TYPE cells, then the
// rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/testing/Files.h"
#include "base/testing/Process.h"

namespace jet::mdb::testing {

// Writes `csv` to `path`.csv and the Jet file `path` with the one table `table` made from it;
// `options` go before the paths ("--jet3", "--codepage", "932"). False, with a test failure
// naming the writer's error, when the writer fails.
inline bool MakeJetFileFromCsv(const std::string& path, const std::string& csv,
                               const std::vector<std::string>& options = {},
                               const std::string& table = "T") {
    base::testing::WriteFile(path + ".csv", csv);
    std::vector<std::string> argv = {J2P_BINARY_DIR "/tools/mkmdb/mkmdb"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path);
    argv.push_back(table + "=" + path + ".csv");
    const base::testing::ProcessResult r = base::testing::RunProcess(argv);
    EXPECT_EQ(r.exit_code, 0) << "mkmdb " << path << ": " << r.err;
    return r.exit_code == 0;
}

}  // namespace jet::mdb::testing
