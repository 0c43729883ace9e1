// ParseCsv: the records of CSV text as the independent readers and the tools print it, for tests
// that compare two programs' output cell by cell.
#pragma once

#include <string>
#include <vector>

namespace base::testing {

enum class CsvQuotes {
    kRemove,  // a cell as its value: "a ""q""" is a "q"
    kKeep,    // a cell as printed, quotes and all, so that "" (empty text) differs from nothing
};

// Splits `text` into records of cells (RFC 4180: a quoted cell may hold commas, doubled quotes
// and line breaks). A record ends at LF or CR LF; a last record without a line break counts.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text,
                                               CsvQuotes quotes = CsvQuotes::kRemove);

}  // namespace base::testing
