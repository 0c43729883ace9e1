// TextErrors: the foundation's Japanese messages about text in a code page: a code page the
// system has no table for, a character a code page cannot hold, bytes it cannot read. Each is a
// detail that the layers above place (the table, the column, the row), so none ends with 。.
#pragma once

#include <string>

#include "base/Status.h"

namespace base::errors {

// kUnsupported.
Status UnsupportedCodePage(int code_page);
// kNotRepresentable: "文字「c」(U+XXXX) はコードページ N で表せません", naming `held` too when
// the code page has that character where `c` was typed (0: none).
Status NotInCodePage(int code_page, char32_t c, char32_t held);
// kCorrupt.
Status UnreadableBytes(int code_page);

// A character as messages name it: 「c」(U+XXXX), at least four hex digits.
std::string CharacterLabel(char32_t c);

}  // namespace base::errors
