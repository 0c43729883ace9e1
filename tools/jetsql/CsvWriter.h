// CsvWriter: writes a rowset as CSV (RFC 4180, UTF-8, CR LF line ends) to a stdio stream: a
// header row of the column names, then one line per row. Text values are always in double
// quotes (a quote inside doubled); NULL is written as nothing or as a chosen text; numbers in
// their shortest round-trip form, Currency with its four decimals, dates as YYYY-MM-DD,
// timestamps as YYYY-MM-DD HH:MM:SS, times as HH:MM:SS (both with .mmm when the milliseconds are
// not zero), Yes/No as 1 or 0, binary values as upper-case hex.
#pragma once

#include <cstdio>
#include <memory>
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
    void Field(const base::Value& v, const provider::ColumnInfo& column);
    void Quoted(std::u16string_view text);
    void Append(std::string_view bytes);
    // Room for at least `n` more bytes at the end of the buffer; returns where they start.
    char* Reserve(std::size_t n) {
        if (cap_ - used_ < n) Grow(n);
        return buf_.get() + used_;
    }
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
