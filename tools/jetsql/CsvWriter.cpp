// CSV output of rowsets.
#include "tools/jetsql/CsvWriter.h"

#include <charconv>

#include "base/TextCodec.h"
#include "base/ValueText.h"

namespace jetsql {

using base::Value;
using base::ValueType;

namespace {
constexpr std::size_t kFlushAt = 1 << 20;

// UTF-16 to UTF-8 appended to `out`, each '"' doubled when `quote`; an unpaired surrogate is
// written as U+FFFD. Written through a pointer into room made beforehand: at most three bytes
// come of one UTF-16 unit (a doubled quote two, a surrogate pair four for its two units).
void AppendUtf8(std::u16string_view s, std::string& out, bool quote) {
    const std::size_t at = out.size();
    out.resize(at + s.size() * 3);
    char* p = out.data() + at;
    for (std::size_t k = 0; k < s.size(); ++k) {
        char32_t c = s[k];
        if (c < 0x80) {
            *p++ = static_cast<char>(c);
            if (quote && c == u'"') *p++ = '"';
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 &&
            s[k + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++k] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (c >> 18));
            *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}
}  // namespace

void CsvWriter::Quoted(std::u16string_view text) {
    buf_.push_back('"');
    AppendUtf8(text, buf_, true);
    buf_.push_back('"');
}

void CsvWriter::Field(const Value& v, const provider::ColumnInfo& column) {
    static const char kHex[] = "0123456789ABCDEF";
    switch (v.type) {
        case ValueType::kNull:
            buf_ += null_text_;
            break;
        case ValueType::kText:
            Quoted(v.text);
            break;
        case ValueType::kBool:
            buf_.push_back(v.i ? '1' : '0');
            break;
        case ValueType::kInt: {
            char digits[24];
            const auto r = std::to_chars(digits, digits + sizeof digits, v.i);
            buf_.append(digits, r.ptr);
            break;
        }
        case ValueType::kDouble:
            if (column.type == provider::DataType::kSingle) {
                base::AppendSingle(v.d, buf_);
            } else {
                base::AppendDouble(v.d, buf_);
            }
            break;
        case ValueType::kCurrency:
            base::AppendCurrency(v.i, buf_);
            break;
        case ValueType::kDecimal:
            base::AppendDecimal(v.dec, buf_);
            break;
        case ValueType::kDate:
            base::AppendDate(v.i, buf_);
            break;
        case ValueType::kTime:
            base::AppendTime(v.i, buf_);
            break;
        case ValueType::kTimestamp:
            base::AppendTimestamp(v.i, buf_);
            break;
        case ValueType::kBytes:
        case ValueType::kGuid:
            for (unsigned char b : v.bytes) {
                buf_.push_back(kHex[b >> 4]);
                buf_.push_back(kHex[b & 15]);
            }
            break;
    }
}

base::Status CsvWriter::Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) {
        return base::Status(base::Code::kIoError,
                            "結果を書き出せません (出力先への書き込みに失敗しました)。");
    }
    buf_.clear();
    return base::Status::Ok();
}

base::Status CsvWriter::WriteAll(provider::IRowset& rowset) {
    const auto& columns = rowset.Columns();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k) buf_.push_back(',');
        Quoted(columns[k].name);
    }
    buf_ += "\r\n";
    provider::Row row;
    provider::Bookmark bm = 0;
    while (true) {
        auto more = rowset.Next(row, bm);
        if (!more.ok()) {
            RETURN_IF_ERROR(Flush());
            return more.status();
        }
        if (!*more) break;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k) buf_.push_back(',');
            Field(row[k], columns[k]);
        }
        buf_ += "\r\n";
        if (buf_.size() >= kFlushAt) RETURN_IF_ERROR(Flush());
    }
    RETURN_IF_ERROR(Flush());
    if (std::fflush(out_) != 0) {
        return base::Status(base::Code::kIoError,
                            "結果を書き出せません (出力先への書き込みに失敗しました)。");
    }
    return base::Status::Ok();
}

}  // namespace jetsql
