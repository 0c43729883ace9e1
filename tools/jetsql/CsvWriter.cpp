// CSV output of rowsets.
#include "tools/jetsql/CsvWriter.h"

#include "jet/base/TextCodec.h"
#include "jet/sql/ValueText.h"

namespace jetsql {

using jet::Value;
using jet::ValueType;

namespace {
constexpr std::size_t kFlushAt = 1 << 20;

// UTF-16 to UTF-8 appended to `out`; an unpaired surrogate is written as U+FFFD.
void AppendUtf8(std::u16string_view s, std::string& out) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        char32_t c = s[k];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < s.size() && s[k + 1] >= 0xDC00 &&
            s[k + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++k] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}
}  // namespace

void CsvWriter::Quoted(std::u16string_view text) {
    buf_.push_back('"');
    std::size_t start = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == u'"') {
            AppendUtf8(text.substr(start, k + 1 - start), buf_);
            buf_.push_back('"');
            start = k + 1;
        }
    }
    AppendUtf8(text.substr(start), buf_);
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
        case ValueType::kInt:
            buf_ += std::to_string(v.i);
            break;
        case ValueType::kDouble:
            if (column.type == provider::DataType::kSingle) {
                jet::sql::AppendSingle(v.d, buf_);
            } else {
                jet::sql::AppendDouble(v.d, buf_);
            }
            break;
        case ValueType::kCurrency:
            jet::sql::AppendCurrency(v.i, buf_);
            break;
        case ValueType::kDecimal:
            jet::sql::AppendDecimal(v.dec, buf_);
            break;
        case ValueType::kDate:
            jet::sql::AppendDate(v.i, buf_);
            break;
        case ValueType::kTime:
            jet::sql::AppendTime(v.i, buf_);
            break;
        case ValueType::kTimestamp:
            jet::sql::AppendTimestamp(v.i, buf_);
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

jet::Status CsvWriter::Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) {
        return jet::Status(jet::Code::kIoError,
                           "結果を書き出せません (出力先への書き込みに失敗しました)。");
    }
    buf_.clear();
    return jet::Status::Ok();
}

jet::Status CsvWriter::WriteAll(provider::IRowset& rowset) {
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
            JET_RETURN_IF_ERROR(Flush());
            return more.status();
        }
        if (!*more) break;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k) buf_.push_back(',');
            Field(row[k], columns[k]);
        }
        buf_ += "\r\n";
        if (buf_.size() >= kFlushAt) JET_RETURN_IF_ERROR(Flush());
    }
    JET_RETURN_IF_ERROR(Flush());
    if (std::fflush(out_) != 0) {
        return jet::Status(jet::Code::kIoError,
                           "結果を書き出せません (出力先への書き込みに失敗しました)。");
    }
    return jet::Status::Ok();
}

}  // namespace jetsql
