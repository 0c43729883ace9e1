// Messages about text in a code page.
#include "base/internal/TextErrors.h"

#include <cstdio>

#include "base/TextCodec.h"

namespace base::errors {

namespace {
std::string CodePage(int code_page) { return "コードページ " + std::to_string(code_page); }
}  // namespace

Status UnsupportedCodePage(int code_page) {
    return Status(Code::kUnsupported, CodePage(code_page) + " には対応していません");
}

std::string CharacterLabel(char32_t c) {
    std::u16string text;
    AppendUtf16(c, text);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return "「" + ToUtf8(text) + "」(" + code + ")";
}

Status NotInCodePage(int code_page, char32_t c, char32_t held) {
    std::string what = "文字" + CharacterLabel(c) + " は" + CodePage(code_page) + " で表せません";
    if (held != 0)
        what += " (" + CodePage(code_page) + " にあるのは" + CharacterLabel(held) + " です)";
    return Status(Code::kNotRepresentable, what);
}

Status UnreadableBytes(int code_page) {
    return Status(Code::kCorrupt, CodePage(code_page) + " の文字として読めないバイト列があります");
}

}  // namespace base::errors
