// TestPlatform: the platform as a program's start makes it, for widget tests: given only the
// program's name as its command line, which it keeps for as long as the platform lives.
#pragma once

#include <string>

#include "forms/Platform.h"

namespace testing_detail {
struct ProgramName {
    explicit ProgramName(const char* program) : name(program) {}
    std::string name;
    char* argv[2] = {name.data(), nullptr};
    int argc = 1;
};
}  // namespace testing_detail

// The name comes first among the bases, so that it is made before the platform and outlives it.
class TestPlatform : private testing_detail::ProgramName, public Platform {
  public:
    explicit TestPlatform(const char* program = "test")
        : ProgramName(program), Platform(argc, argv) {}
};
