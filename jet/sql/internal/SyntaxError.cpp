// Position-bearing messages for statements that do not parse.
#include "jet/sql/internal/SyntaxError.h"

#include "base/TextCodec.h"

namespace jet::sql {
using base::Code;
using base::Status;
using base::ToUtf8;

namespace {
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000';
}

std::string Where(std::u16string_view text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k < pos; ++k) {
        if (text[k] == u'\n') {
            ++line;
            column = 1;
        } else if (!(text[k] >= 0xDC00 &&
                     text[k] <= 0xDFFF)) {  // a surrogate pair is one character
            ++column;
        }
    }
    std::string where = std::to_string(line) + " 行 " + std::to_string(column) + " 文字目、";
    // Show up to 20 characters of what follows, stopping at the end of the line.
    std::size_t end = pos;
    while (end < text.size() && end - pos < 20 && text[end] != u'\r' && text[end] != u'\n') ++end;
    if (end < text.size() && end > pos && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    std::u16string_view near = text.substr(pos, end - pos);
    while (!near.empty() && IsBlank(near.back())) near.remove_suffix(1);
    if (near.empty()) {
        where += "文の終わり";
    } else {
        where += "「" + ToUtf8(near) + "」の付近";
    }
    return where;
}
}  // namespace

Status SyntaxError(std::u16string_view text, std::size_t pos, std::string_view what) {
    return Status(Code::kSyntax,
                  "SQL 文の構文エラー (" + Where(text, pos) + "): " + std::string(what) + "。");
}

Status UnsupportedError(std::u16string_view text, std::size_t pos, std::string_view what) {
    return Status(Code::kUnsupported, "この SQL 文には対応していません (" + Where(text, pos) +
                                          "): " + std::string(what) + "。");
}

}  // namespace jet::sql
