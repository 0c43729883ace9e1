// RunProcess: runs a program as a separate process, as a user or an independent reader would be
// run, and captures what it prints.
#pragma once

#include <string>
#include <vector>

namespace base::testing {

struct ProcessResult {
    int exit_code = -1;  // 128 + the signal's number when a signal ended it; -1 when it never ran
    std::string out;
    std::string err;
};

// Runs argv[0] (looked up on PATH when it has no slash) with the arguments, the "NAME=value"
// entries of `env` added to this process's environment, in the folder `dir` (empty: this
// process's); waits for it and returns its exit code and all it wrote to its output and error.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::string>& env = {}, const std::string& dir = {});

// Whether a program of that name is on PATH.
bool HaveProgram(const std::string& name);

}  // namespace base::testing
