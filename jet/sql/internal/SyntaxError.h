// The syntax error of a statement: a Japanese message that shows where the text breaks the rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Status.h"

namespace jet::sql {

// kSyntax with "SQL 文の構文エラー (L 行 C 文字目、「…」の付近): what". `pos` is an offset
// (UTF-16 units) into `text`; lines are counted at LF, columns in characters from 1.
base::Status SyntaxError(std::u16string_view text, std::size_t pos, std::string_view what);

// kUnsupported for something that parses as Jet SQL but that this provider does not run, with the
// same position information.
base::Status UnsupportedError(std::u16string_view text, std::size_t pos, std::string_view what);

}  // namespace jet::sql
