// Helpers shared by the writer's tests: a temporary folder, running a program as a separate
// process and capturing its output, and reading CSV the way the oracles print it.
#pragma once

#include <string>
#include <vector>

#include "base/testing/TempDir.h"

namespace mkmdb::test {

using base::testing::TempDir;

struct ProcessResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments (found on PATH), `env` entries ("NAME=value") added to the
// environment; waits for it and returns its exit code and output.
ProcessResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// Whether a program of that name is on PATH.
bool HaveProgram(const std::string& name);

// RFC 4180 records of `text`.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace mkmdb::test
