// CsvWriter: writes a rowset as CSV (RFC 4180, UTF-8, CR LF line ends) to a stdio stream: a
// header row of the column names, then one line per row. Text values are always in double
// quotes (a quote inside doubled); NULL is written as nothing or as a chosen text; numbers in
// their shortest round-trip form, Currency with its four decimals, dates as YYYY-MM-DD,
// timestamps as YYYY-MM-DD HH:MM:SS, times as HH:MM:SS (both with .mmm when the milliseconds are
// not zero), Yes/No as 1 or 0, binary values as upper-case hex.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "provider/Provider.h"

namespace jetsql {

class CsvWriter {
  public:
    CsvWriter(std::FILE* out, std::string null_text)
        : out_(out), null_text_(std::move(null_text)) {}

    // Writes the header and every row; a failed read returns its Status (what was written so far
    // stays written), a failed write returns kIoError.
    base::Status WriteAll(provider::IRowset& rowset);

  private:
    // Each Put writes at `p`, the end of what the buffer holds, and returns the new end, having
    // made room for what it writes and for the separator or line end after it.
    void PutRow(std::span<const base::Value> values,
                const std::vector<provider::ColumnInfo>& columns);
    char* PutField(const base::Value& v, const provider::ColumnInfo& column, char* p);
    char* PutQuoted(std::u16string_view text, char* p);
    // Room for at least `n` more bytes from `p`, the end of what the buffer holds; returns where
    // they start (the same place, unless the buffer had to grow).
    char* Room(char* p, std::size_t n) {
        if (static_cast<std::size_t>(buf_.get() + cap_ - p) < n) return GrowAt(p, n);
        return p;
    }
    char* GrowAt(char* p, std::size_t n);
    void Grow(std::size_t n);
    base::Status Flush();

    std::FILE* out_;
    std::string null_text_;
    std::unique_ptr<char[]> buf_;  // bytes not yet written, buf_[0, used_)
    std::size_t cap_ = 0;
    std::size_t used_ = 0;
    std::string scratch_;  // one value formatted by base's text helpers
};

}  // namespace jetsql
