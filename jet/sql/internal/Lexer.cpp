// Tokenizer for Jet SQL text.
#include "jet/sql/internal/Lexer.h"

#include "jet/sql/internal/SyntaxError.h"

namespace jet::sql {
using base::Result;
using errors::Syntax;

namespace {

struct Range {
    char32_t lo, hi;
};

// Letters (and the marks that belong to them) of the scripts a table or column name is written in:
// Latin, Greek, Cyrillic, Hebrew, Arabic, the Japanese kana, CJK ideographs, Hangul and the
// full-width and half-width forms. Sorted for binary search.
constexpr Range kLetters[] = {
    {0x00AA, 0x00AA}, {0x00B5, 0x00B5}, {0x00BA, 0x00BA}, {0x00C0, 0x00D6},   {0x00D8, 0x00F6},
    {0x00F8, 0x02FF}, {0x0300, 0x036F}, {0x0370, 0x0373}, {0x0376, 0x0377},   {0x037B, 0x037D},
    {0x0386, 0x0386}, {0x0388, 0x03FF}, {0x0400, 0x0481}, {0x0483, 0x052F},   {0x0531, 0x0556},
    {0x0561, 0x0587}, {0x05B0, 0x05EA}, {0x0610, 0x061A}, {0x0620, 0x065F},   {0x066E, 0x06D3},
    {0x0E01, 0x0E3A}, {0x0E40, 0x0E4E}, {0x1E00, 0x1FFF}, {0x3005, 0x3007},   {0x3021, 0x3029},
    {0x3031, 0x3035}, {0x3041, 0x3096}, {0x3099, 0x309F}, {0x30A1, 0x30FA},   {0x30FC, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},
    {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFF10, 0xFF19}, {0xFF21, 0xFF3A},   {0xFF3F, 0xFF3F},
    {0xFF41, 0xFF5A}, {0xFF66, 0xFF9F}, {0xFFA0, 0xFFDC}, {0x20000, 0x2FFFF}, {0x30000, 0x3134F},
};

bool InTable(char32_t c) {
    std::size_t lo = 0, hi = sizeof kLetters / sizeof kLetters[0];
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (c < kLetters[mid].lo) {
            hi = mid;
        } else if (c > kLetters[mid].hi) {
            lo = mid + 1;
        } else {
            return true;
        }
    }
    return false;
}

bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The ideographic space counts: a Japanese input method types it between words.
bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
           c == u'\u3000';
}

// The code point at `pos` and how many units it takes (an unpaired surrogate stands for itself).
char32_t CodePointAt(std::u16string_view s, std::size_t pos, std::size_t* units) {
    char16_t c = s[pos];
    if (c >= 0xD800 && c <= 0xDBFF && pos + 1 < s.size() && s[pos + 1] >= 0xDC00 &&
        s[pos + 1] <= 0xDFFF) {
        *units = 2;
        return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[pos + 1] - 0xDC00);
    }
    *units = 1;
    return c;
}

}  // namespace

bool IsNameStart(char32_t c) {
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_') return true;
    if (c < 0x80) return false;
    if (c >= 0xFF10 && c <= 0xFF19) return false;  // full-width digits, like ASCII ones
    return InTable(c);
}

bool IsNameChar(char32_t c) {
    return IsAsciiDigit(c) || IsNameStart(c) || (c >= 0xFF10 && c <= 0xFF19);
}

// Only ASCII letters fold: a full-width ＳＥＬＥＣＴ is a name, never the keyword.
bool EqualsKeyword(std::u16string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        char16_t a = word[k];
        if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
        char16_t b = static_cast<unsigned char>(keyword[k]);
        if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
        if (a != b) return false;
    }
    return true;
}

Result<std::vector<Token>> Tokenize(std::u16string_view text) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (true) {
        while (pos < n && IsSpace(text[pos])) ++pos;
        Token tok;
        tok.pos = pos;
        if (pos >= n) {
            tok.kind = TokenKind::kEnd;
            tokens.push_back(std::move(tok));
            return tokens;
        }
        const char16_t c = text[pos];
        std::size_t units = 1;
        const char32_t cp = CodePointAt(text, pos, &units);
        if (c == u'\'' || c == u'"') {
            tok.kind = TokenKind::kString;
            std::size_t k = pos + 1;
            while (true) {
                if (k >= n) return errors::Error(text, pos, Syntax::kUnclosedString);
                if (text[k] == c) {
                    if (k + 1 < n && text[k + 1] == c) {
                        tok.text.push_back(c);
                        k += 2;
                        continue;
                    }
                    ++k;
                    break;
                }
                tok.text.push_back(text[k++]);
            }
            pos = k;
        } else if (c == u'[') {
            tok.kind = TokenKind::kBracketed;
            std::size_t close = text.find(u']', pos + 1);
            if (close == std::u16string_view::npos) {
                return errors::Error(text, pos, Syntax::kUnclosedBracket);
            }
            tok.text = std::u16string(text.substr(pos + 1, close - pos - 1));
            if (tok.text.empty()) return errors::Error(text, pos, Syntax::kEmptyBrackets);
            pos = close + 1;
        } else if (c == u'#') {
            tok.kind = TokenKind::kDate;
            std::size_t close = text.find(u'#', pos + 1);
            if (close == std::u16string_view::npos) {
                return errors::Error(text, pos, Syntax::kUnclosedDate);
            }
            tok.text = std::u16string(text.substr(pos + 1, close - pos - 1));
            pos = close + 1;
        } else if (IsAsciiDigit(cp) || (c == u'.' && pos + 1 < n && IsAsciiDigit(text[pos + 1]))) {
            tok.kind = TokenKind::kNumber;
            std::size_t k = pos;
            while (k < n && IsAsciiDigit(text[k])) ++k;
            if (k < n && text[k] == u'.') {
                ++k;
                while (k < n && IsAsciiDigit(text[k])) ++k;
            }
            if (k < n && (text[k] == u'e' || text[k] == u'E')) {
                std::size_t e = k + 1;
                if (e < n && (text[e] == u'+' || text[e] == u'-')) ++e;
                if (e < n && IsAsciiDigit(text[e])) {
                    k = e;
                    while (k < n && IsAsciiDigit(text[k])) ++k;
                }
            }
            if (k < n) {
                std::size_t u2 = 1;
                if (IsNameStart(CodePointAt(text, k, &u2))) {
                    return errors::Error(text, pos, Syntax::kLetterAfterNumber);
                }
            }
            tok.text = std::u16string(text.substr(pos, k - pos));
            pos = k;
        } else if (IsNameStart(cp)) {
            tok.kind = TokenKind::kWord;
            std::size_t k = pos + units;
            while (k < n) {
                std::size_t u2 = 1;
                char32_t next = CodePointAt(text, k, &u2);
                if (!IsNameChar(next)) break;
                k += u2;
            }
            tok.text = std::u16string(text.substr(pos, k - pos));
            pos = k;
        } else if (c == u'(' || c == u')' || c == u',' || c == u';' || c == u'*' || c == u'.' ||
                   c == u'+' || c == u'-' || c == u'=' || c == u'?' || c == u'/' || c == u'&' ||
                   c == u'<' || c == u'>' || c == u'^' || c == u'\\') {
            // The operators beyond those of a literal are read only so that an expression can
            // be reported as unsupported rather than as a stray character.
            tok.kind = TokenKind::kSymbol;
            tok.text = std::u16string(1, c);
            ++pos;
        } else {
            return errors::Error(text, pos, Syntax::kStrayCharacter);
        }
        tokens.push_back(std::move(tok));
    }
}

}  // namespace jet::sql
