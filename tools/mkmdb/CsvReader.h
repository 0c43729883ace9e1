// CsvReader: RFC 4180 records from a UTF-8 file, read in blocks through base::Env. Fields may be
// quoted (a doubled quote stands for one; quoted fields may hold commas and line breaks); lines
// end in CR LF or LF. A byte-order mark at the start is skipped. Malformed input is an error that
// names the file, the line and the field.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"

namespace mkmdb {

struct CsvField {
    std::string text;  // UTF-8, quotes removed
    bool quoted = false;
    std::uint64_t line = 0;  // where the field starts, from 1
};

class CsvReader {
  public:
    static base::Result<std::unique_ptr<CsvReader>> Open(base::Env* env, const std::string& path);

    // Reads the next record into `fields`; false at the end of the file.
    base::Result<bool> Next(std::vector<CsvField>& fields);

    const std::string& path() const { return path_; }
    // Line on which the record last read starts.
    std::uint64_t record_line() const { return record_line_; }

    // "FILE の L 行目 F 列目: what" (F counted from 1).
    base::Status Error(base::Code code, std::uint64_t line, std::size_t field,
                       const std::string& what) const;

  private:
    CsvReader(std::unique_ptr<base::File> file, std::string path)
        : file_(std::move(file)), path_(std::move(path)) {}
    // Next byte, or -1 at the end of the file (or on a read error, kept in io_error_).
    int Peek() {
        if (pos_ < buf_.size()) return static_cast<unsigned char>(buf_[pos_]);
        return Refill();
    }
    int Get() {
        const int c = Peek();
        if (c >= 0) ++pos_;
        return c;
    }
    int Refill();

    std::unique_ptr<base::File> file_;
    std::string path_;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::uint64_t offset_ = 0;  // file offset of buf_[0] plus buf_.size()
    bool eof_ = false;
    std::uint64_t line_ = 1;
    std::uint64_t record_line_ = 0;
    bool started_ = false;
    base::Status io_error_;
};

}  // namespace mkmdb
