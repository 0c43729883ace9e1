// Lexer: splits a Jet SQL statement (UTF-16) into tokens. White space (blank, tab, CR, LF,
// ideographic space) only separates tokens; there are no comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Status.h"

namespace jet::sql {

enum class TokenKind : std::uint8_t {
    kWord,       // an unquoted name or keyword: letters, digits and '_', not starting with a digit
    kBracketed,  // [anything but ']'], text without the brackets
    kString,     // '...' or "..." with the doubled quote undone
    kNumber,     // digits with an optional fraction and exponent, text as written
    kDate,       // #...#, text between the hashes
    kSymbol,     // one of ( ) , ; * . + - = ? and the operators / & < > ^ \ (one character)
    kEnd,
};

struct Token {
    TokenKind kind = TokenKind::kEnd;
    std::u16string text;
    std::size_t pos = 0;  // offset (UTF-16 units) of the token's first character
};

// The tokens of `text`, ending with one kEnd token; kSyntax (showing where) for an unterminated
// quote, bracket or date, or a character that cannot start a token.
base::Result<std::vector<Token>> Tokenize(std::u16string_view text);

// True for characters that may appear in an unquoted name (Unicode letters and marks of the
// scripts in use, digits and '_').
bool IsNameChar(char32_t c);
bool IsNameStart(char32_t c);

// ASCII case-insensitive comparison, for keywords.
bool EqualsKeyword(std::u16string_view word, std::string_view keyword);

}  // namespace jet::sql
