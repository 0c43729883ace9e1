// CSV output of rowsets.
#include "tools/jetsql/CsvWriter.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/TextCodec.h"
#include "base/ValueText.h"

namespace jetsql {

using base::Status;
using base::Value;
using base::ValueType;

namespace {
// Written out once the buffer holds this much; a row is always finished first, so the buffer
// holds at most this plus one row.
constexpr std::size_t kFlushAt = 1 << 20;
// The most bytes an integer takes: its sign and 19 digits.
constexpr std::size_t kIntRoom = 20;
// Room made with each value for what follows it: a field separator or the line end.
constexpr std::size_t kAfterRoom = 2;
// Rows asked of the rowset at once: enough to spread the cost of the call, few enough that
// their values stay in the processor's cache between being read and being written.
constexpr std::size_t kBatchRows = 64;

// A whole number of at most five digits, written as an integer: the shortest round-trip form of
// such a double (or float) is its plain digits, since the exponent form is never shorter than
// five characters and the plain one wins a tie. Minus zero is left to the general path ("-0").
bool IsSmallWhole(double d) {
    return d > -100000.0 && d < 100000.0 &&
           d == static_cast<double>(static_cast<std::int32_t>(d)) && !(d == 0.0 && std::signbit(d));
}

// UTF-16 to UTF-8 written from `p`, each '"' doubled when `quote`; an unpaired surrogate is
// written as U+FFFD. Returns one past the last byte written. The caller makes room beforehand:
// at most three bytes come of one UTF-16 unit (a doubled quote two, a surrogate pair four for
// its two units).
char* PutUtf8(std::u16string_view s, char* p, bool quote) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        char32_t c = s[k];
        // Three bytes first: the Japanese text this is mostly written for.
        if (c >= 0x800 && (c < 0xD800 || c >= 0xE000)) {
            p[0] = static_cast<char>(0xE0 | (c >> 12));
            p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            p[2] = static_cast<char>(0x80 | (c & 0x3F));
            p += 3;
            continue;
        }
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            if (quote && c == u'"') *p++ = '"';
            continue;
        }
        if (c < 0x800) {
            p[0] = static_cast<char>(0xC0 | (c >> 6));
            p[1] = static_cast<char>(0x80 | (c & 0x3F));
            p += 2;
            continue;
        }
        // A surrogate: four bytes for a pair, U+FFFD (three) for one alone.
        if (c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++k] - 0xDC00);
            p[0] = static_cast<char>(0xF0 | (c >> 18));
            p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            p[3] = static_cast<char>(0x80 | (c & 0x3F));
            p += 4;
            continue;
        }
        p[0] = static_cast<char>(0xEF);
        p[1] = static_cast<char>(0xBF);
        p[2] = static_cast<char>(0xBD);
        p += 3;
    }
    return p;
}
}  // namespace

void CsvWriter::Grow(std::size_t n) {
    // Grown, never written out here: a flush happens only between rows, where its failure can be
    // returned. Not zeroed, every byte up to used_ is written before it is read.
    const std::size_t cap = std::max({cap_ * 2, used_ + n, kFlushAt + (kFlushAt >> 2)});
    auto bigger = std::make_unique_for_overwrite<char[]>(cap);
    if (used_ != 0) std::memcpy(bigger.get(), buf_.get(), used_);
    buf_ = std::move(bigger);
    cap_ = cap;
}

char* CsvWriter::GrowAt(char* p, std::size_t n) {
    used_ = static_cast<std::size_t>(p - buf_.get());
    Grow(n);
    return buf_.get() + used_;
}

char* CsvWriter::PutQuoted(std::u16string_view text, char* p) {
    p = Room(p, text.size() * 3 + 2 + kAfterRoom);
    *p++ = '"';
    p = PutUtf8(text, p, true);
    *p++ = '"';
    return p;
}

// Forced in line into PutRow, its one caller: as a call it cost about 4 % of the time a table
// takes to write out.
[[gnu::always_inline]] inline char* CsvWriter::PutField(const Value& v,
                                                        const provider::ColumnInfo& column,
                                                        char* p) {
    static const char kHex[] = "0123456789ABCDEF";
    switch (v.type) {
        case ValueType::kNull:
            p = Room(p, null_text_.size() + kAfterRoom);
            if (!null_text_.empty()) std::memcpy(p, null_text_.data(), null_text_.size());
            return p + null_text_.size();
        case ValueType::kText:
            return PutQuoted(v.text, p);
        case ValueType::kBool:
            p = Room(p, 1 + kAfterRoom);
            *p++ = v.i ? '1' : '0';
            return p;
        case ValueType::kInt:
            p = Room(p, kIntRoom + kAfterRoom);
            return std::to_chars(p, p + kIntRoom, v.i).ptr;
        case ValueType::kBytes:
        case ValueType::kGuid:
            p = Room(p, v.bytes.size() * 2 + kAfterRoom);
            for (unsigned char b : v.bytes) {
                *p++ = kHex[b >> 4];
                *p++ = kHex[b & 15];
            }
            return p;
        default:
            break;
    }
    if (v.type == ValueType::kDouble && IsSmallWhole(v.d)) {
        p = Room(p, kIntRoom + kAfterRoom);
        return std::to_chars(p, p + kIntRoom, static_cast<std::int32_t>(v.d)).ptr;
    }
    scratch_.clear();
    switch (v.type) {
        case ValueType::kDouble:
            if (column.type == provider::DataType::kSingle) {
                base::AppendSingle(v.d, scratch_);
            } else {
                base::AppendDouble(v.d, scratch_);
            }
            break;
        case ValueType::kCurrency:
            base::AppendCurrency(v.i, scratch_);
            break;
        case ValueType::kDecimal:
            base::AppendDecimal(v.dec, scratch_);
            break;
        case ValueType::kDate:
            base::AppendDate(v.i, scratch_);
            break;
        case ValueType::kTime:
            base::AppendTime(v.i, scratch_);
            break;
        case ValueType::kTimestamp:
            base::AppendTimestamp(v.i, scratch_);
            break;
        default:
            assert(false && "every value type is written above");
            break;
    }
    p = Room(p, scratch_.size() + kAfterRoom);
    std::memcpy(p, scratch_.data(), scratch_.size());
    return p + scratch_.size();
}

void CsvWriter::PutRow(std::span<const Value> values,
                       const std::vector<provider::ColumnInfo>& columns) {
    // The write position stays in `p` for the whole row; each value makes room for itself and
    // for the separator or line end after it.
    char* p = Room(buf_.get() + used_, kAfterRoom);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k) *p++ = ',';
        p = PutField(values[k], columns[k], p);
    }
    *p++ = '\r';
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buf_.get());
    assert(used_ <= cap_);
}

base::Status CsvWriter::Flush() {
    if (used_ != 0 && std::fwrite(buf_.get(), 1, used_, out_) != used_) {
        return base::Status(base::Code::kIoError,
                            "結果を書き出せません (出力先への書き込みに失敗しました)。");
    }
    used_ = 0;
    return base::Status::Ok();
}

base::Status CsvWriter::WriteAll(provider::IRowset& rowset) {
    const auto& columns = rowset.Columns();
    char* p = Room(buf_.get() + used_, kAfterRoom);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k) *p++ = ',';
        p = PutQuoted(columns[k].name, p);
    }
    *p++ = '\r';
    *p++ = '\n';
    used_ = static_cast<std::size_t>(p - buf_.get());
    std::vector<provider::Row> rows(kBatchRows);
    std::vector<provider::Bookmark> bookmarks(kBatchRows);
    for (;;) {
        std::size_t n = 0;
        const Status read = rowset.NextRows(rows, bookmarks, n);
        for (std::size_t r = 0; r < n; ++r) {
            PutRow(rows[r], columns);
            if (used_ >= kFlushAt) RETURN_IF_ERROR(Flush());
        }
        if (!read.ok()) {
            RETURN_IF_ERROR(Flush());
            return read;
        }
        if (n < rows.size()) break;
    }
    RETURN_IF_ERROR(Flush());
    if (std::fflush(out_) != 0) {
        return base::Status(base::Code::kIoError,
                            "結果を書き出せません (出力先への書き込みに失敗しました)。");
    }
    return base::Status::Ok();
}

}  // namespace jetsql
