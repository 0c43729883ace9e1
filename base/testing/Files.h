// Whole-file reads and writes for tests: the bytes a test checks or damages, the inputs it
// writes for a program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base::testing {

// The whole content of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The same content as bytes, for the parsers that take std::uint8_t.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// Replaces the file at `path` (created when missing) with `bytes`.
void WriteFile(const std::string& path, std::string_view bytes);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace base::testing
