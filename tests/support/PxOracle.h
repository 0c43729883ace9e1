// Test oracle: a Paradox table read with pxlib, a reader independent of our engine, as texts.
// pxlib reaches the tests through one CMake target, px_oracle (this reader and the library
// itself); nothing of the program links it.
//   Cell texts: nullopt for a blank field; Alpha as UTF-8 without its trailing NULs; Short,
//   Long and AutoIncrement as decimal integers; Number as "%.15g"; any other type as "?".
//   Trusted for tables whose blocks are all in use (pxlib reads them in file order).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PxTable {
    std::vector<std::string> fields;
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::string error;  // empty when the whole table was read
};

PxTable ReadTableWithPxlib(const std::string& db_file);

// The rows alone, a blank field as "NULL"; no rows when the table cannot be read.
std::vector<std::vector<std::string>> ReadWithPxlib(const std::string& db_file);
