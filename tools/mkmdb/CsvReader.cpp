// CsvReader: a byte-at-a-time state machine over 1 MiB blocks.
#include "tools/mkmdb/CsvReader.h"

#include <cstring>

namespace mkmdb {

namespace {
// Splits a byte stream into CSV records without loading the whole file. Peek and Get hand out
// bytes from one buffer that Refill replaces block by block, and Next runs a four-state machine
// over them, checking each finished field with ValidUtf8. The line counter lives on between calls
// of Next. A read error looks like the end of the file (-1) until io_error_ is tested.
constexpr std::size_t kBlock = 1 << 20;

// Length of the valid UTF-8 prefix of s; s.size() when all of it is valid.
std::size_t ValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // ASCII in blocks of eight.
        while (i + 8 <= s.size()) {
            std::uint64_t block;
            std::memcpy(&block, s.data() + i, 8);
            // The mask holds the top bit of each of the eight bytes, so a single non-ASCII byte
            // ends the fast run; the byte order of the machine does not matter.
            if (block & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i == s.size()) break;
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            cp = c & 0x07;
        } else {
            return i;
        }
        if (i + n > s.size()) return i;
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return i;
            cp = cp << 6 | (d & 0x3F);
        }
        // Only the shortest form of a code point is accepted: C0 AF gives cp 0x2F, below 0x80, and
        // is refused. ED A0 80 gives 0xD800, a surrogate, and is refused too.
        const bool overlong =
            (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return i;
        i += n;
    }
    return s.size();
}
}  // namespace

base::Result<std::unique_ptr<CsvReader>> CsvReader::Open(base::Env* env, const std::string& path) {
    if (env->IsDirectory(path)) {
        return base::Status(base::Code::kInvalidArgument,
                            "CSV ファイルではなくフォルダーです: " + path);
    }
    ASSIGN_OR_RETURN(auto file, env->Open(path, base::OpenMode::kRead));
    return std::unique_ptr<CsvReader>(new CsvReader(std::move(file), path));
}

base::Status CsvReader::Error(base::Code code, std::uint64_t line, std::size_t field,
                              const std::string& what) const {
    return base::Status(code, path_ + " の " + std::to_string(line) + " 行目 " +
                                  std::to_string(field) + " 列目: " + what);
}

int CsvReader::Refill() {
    if (eof_) return -1;
    buf_.resize(kBlock);
    std::size_t got = 0;
    io_error_ = file_->ReadAt(offset_, buf_.data(), kBlock, &got);
    // Setting got to 0 also sets eof_ below, so a failed read is not tried again and io_error_
    // keeps its status for Next.
    if (!io_error_.ok()) got = 0;
    buf_.resize(got);
    offset_ += got;
    pos_ = 0;
    // A short read counts as the end. A file of exactly one block needs a second read, which gets
    // 0 bytes.
    if (got < kBlock) eof_ = true;
    if (got == 0) return -1;
    return static_cast<unsigned char>(buf_[0]);
}

base::Result<bool> CsvReader::Next(std::vector<CsvField>& fields) {
    if (!started_) {
        started_ = true;
        // Skip a UTF-8 byte-order mark.
        int c = Peek();
        // Peek has just loaded the first block, so the three bytes can be tested in buf_ before
        // any is consumed.
        if (c == 0xEF && pos_ + 2 < buf_.size() &&
            static_cast<unsigned char>(buf_[pos_ + 1]) == 0xBB &&
            static_cast<unsigned char>(buf_[pos_ + 2]) == 0xBF) {
            pos_ += 3;
        }
    }
    int first = Peek();
    RETURN_IF_ERROR(io_error_);
    // A line break at the very end of the file yields no extra record, whereas a blank line yields
    // a record with one empty field.
    if (first < 0) {
        fields.clear();
        return false;
    }
    record_line_ = line_;
    CsvField field;
    field.line = line_;
    enum { kStart, kUnquoted, kQuoted, kAfterQuote } state = kStart;
    std::size_t count = 0;  // fields of this record so far; the vector's strings are reused
    auto finish_field = [&]() -> base::Status {
        const std::size_t valid = ValidUtf8(field.text);
        if (valid != field.text.size()) {
            return Error(base::Code::kCorrupt, field.line, count + 1,
                         "UTF-8 として正しくないバイトがあります (フィールドの " +
                             std::to_string(valid + 1) + " バイト目)");
        }
        if (count == fields.size()) fields.emplace_back();
        // The swap hands the caller's old string back to field, so its memory serves the next
        // field.
        std::swap(fields[count], field);
        ++count;
        field.text.clear();
        field.quoted = false;
        field.line = line_;
        return base::Status::Ok();
    };
    while (true) {
        // Plain bytes are taken in runs straight from the buffer.
        if (state != kAfterQuote && pos_ < buf_.size()) {
            const char* b = buf_.data() + pos_;
            const char* e = buf_.data() + buf_.size();
            const char* q = b;
            // Quoted runs stop at a line feed so that the code below can count the line; commas
            // and CR are ordinary text here.
            if (state == kQuoted) {
                while (q < e && *q != '"' && *q != '\n') ++q;
            } else {
                while (q < e && *q != ',' && *q != '\n' && *q != '\r' && *q != '"') ++q;
            }
            if (q != b) {
                field.text.append(b, q);
                pos_ += static_cast<std::size_t>(q - b);
                if (state == kStart) state = kUnquoted;
                continue;
            }
        }
        int c = Get();
        RETURN_IF_ERROR(io_error_);
        if (state == kQuoted) {
            if (c < 0) {
                return Error(base::Code::kSyntax, field.line, count + 1,
                             "引用符が閉じられないままファイルが終わっています");
            }
            if (c == '"') {
                // A doubled quote may straddle two blocks; Peek refills for it, so "a""b" gives
                // a"b either way.
                int d = Peek();
                if (d == '"') {
                    Get();
                    field.text.push_back('"');
                } else {
                    state = kAfterQuote;
                }
            } else {
                if (c == '\n') ++line_;
                field.text.push_back(static_cast<char>(c));
            }
            continue;
        }
        if (c == ',') {
            RETURN_IF_ERROR(finish_field());
            state = kStart;
            continue;
        }
        // The end of the file closes the record as well, so the last line needs no line break;
        // "a," there gives two fields, the second empty.
        if (c < 0 || c == '\n' || c == '\r') {
            if (c == '\r') {
                int d = Peek();
                if (d != '\n') {
                    return Error(base::Code::kSyntax, line_, count + 1,
                                 "改行 (CR) の後に LF がありません");
                }
                Get();
            }
            if (c >= 0) ++line_;
            const std::uint64_t keep = line_;
            RETURN_IF_ERROR(finish_field());
            line_ = keep;
            // Drops fields left over from a longer earlier record.
            fields.resize(count);
            return true;
        }
        if (state == kAfterQuote) {
            return Error(base::Code::kSyntax, line_, count + 1,
                         "閉じ引用符の後に区切り (,) か改行が必要です");
        }
        if (c == '"') {
            if (state == kStart) {
                state = kQuoted;
                field.quoted = true;
                continue;
            }
            return Error(base::Code::kSyntax, line_, count + 1,
                         "引用符で囲まれていないフィールドの中に引用符があります");
        }
        // Reached when the buffer had run out before Get: the byte is the first of the new block,
        // and the run copy takes over after it.
        state = kUnquoted;
        field.text.push_back(static_cast<char>(c));
    }
}

}  // namespace mkmdb
