// LongValueReader: the bytes of a Memo or OLE value from its 12-byte reference in the row: kept
// inline in the row, in one row of a long-value page, or spread over a chain of such rows.
// Every pointer is checked, chains are followed at most once around, and no value is taken to be
// longer than the file.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/Status.h"
#include "jet/mdb/internal/JetFormat.h"
#include "jet/mdb/internal/PageFile.h"

namespace jet::mdb {

class LongValueReader {
  public:
    LongValueReader(PageFile& file, const JetFormat& format);

    // Replaces `out` with the value whose reference is the n bytes at p. kCorrupt with a message
    // saying what is wrong (the caller adds the row and column).
    base::Status Read(const std::uint8_t* p, std::uint32_t n, std::string& out);

  private:
    // Loads the long-value page `page` (kept until another is needed) and locates row `row`.
    base::Status LoadRow(std::uint32_t page, std::uint32_t row, const std::uint8_t** data,
                         std::uint32_t* len);

    PageFile& file_;
    const JetFormat& f_;
    std::vector<std::uint8_t> page_;
    std::uint32_t loaded_ = 0;  // page number in page_ (0 = none: page 0 is never a long value)
    std::unordered_set<std::uint32_t> visited_;
};

}  // namespace jet::mdb
