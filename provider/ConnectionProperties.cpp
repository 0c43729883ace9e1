// Connection-text parsing and formatting.
#include "provider/ConnectionProperties.h"

#include "base/TextCodec.h"

namespace provider {

namespace {
// Only these four count as blanks; a full-width space (U+3000) stays part of a key or value.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Narrows the range [b, e) from both ends. For a text of blanks alone b reaches e, and the result
// is empty.
std::u16string Trim(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

// Folds ASCII letters only, so keys in other scripts must match exactly.
char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameKey(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k) {
        if (Lower(a[k]) != Lower(b[k])) return false;
    }
    return true;
}

// Turns the offset from 0 into a character number from 1, counted in UTF-16 units.
base::Status SyntaxError(size_t pos, const char* what) {
    return base::Status(base::Code::kSyntax, std::string("接続文字列の ") +
                                                 std::to_string(pos + 1) + " 文字目: " + what);
}
}  // namespace

// One pass over the text, one entry per round. When a key occurs twice, the later value wins but
// keeps the place of the first, because entries go in through Set.
base::Result<ConnectionProperties> ConnectionProperties::Parse(std::u16string_view text) {
    ConnectionProperties props;
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n) {
        // Skip blanks and empty entries.
        while (pos < n && (IsSpace(text[pos]) || text[pos] == u';')) ++pos;
        if (pos >= n) break;
        size_t eq = text.find(u'=', pos);
        size_t semi = text.find(u';', pos);
        // The '=' must come before the next ';'. Otherwise "x;b=1" would give a key "x;b".
        if (eq == std::u16string_view::npos || (semi != std::u16string_view::npos && semi < eq)) {
            return SyntaxError(pos, "キーの後に '=' がありません");
        }
        std::u16string key = Trim(text.substr(pos, eq - pos));
        if (key.empty()) return SyntaxError(pos, "キーが空です");
        pos = eq + 1;
        while (pos < n && IsSpace(text[pos])) ++pos;
        std::u16string value;
        // A quote counts only as the first character of the value; further on it is ordinary text.
        if (pos < n && (text[pos] == u'"' || text[pos] == u'\'')) {
            const char16_t q = text[pos];
            // Kept for the error: by the time a missing end is noticed, pos is at the end of the
            // text.
            const size_t open = pos;
            ++pos;
            bool closed = false;
            while (pos < n) {
                if (text[pos] == q) {
                    // A doubled quote has to be tested before a closing one: in 'it''s' the pair
                    // adds one quote and reading goes on.
                    if (pos + 1 < n && text[pos + 1] == q) {
                        value.push_back(q);
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                value.push_back(text[pos++]);
            }
            if (!closed) return SyntaxError(open, "引用符が閉じていません");
            while (pos < n && IsSpace(text[pos])) ++pos;
            if (pos < n && text[pos] != u';')
                return SyntaxError(pos, "引用符の後に ';' がありません");
        } else {
            // An unquoted value runs to the next ';' and may itself contain '=': "a=b=c" gives
            // "b=c".
            size_t end = text.find(u';', pos);
            if (end == std::u16string_view::npos) end = n;
            value = Trim(text.substr(pos, end - pos));
            pos = end;
        }
        props.Set(key, std::move(value));
    }
    return props;
}

std::optional<std::u16string> ConnectionProperties::Get(std::u16string_view key) const {
    for (const auto& [k, v] : items_) {
        if (SameKey(k, key)) return v;
    }
    return std::nullopt;
}

// A replaced entry keeps its position and the spelling its key first had.
void ConnectionProperties::Set(std::u16string_view key, std::u16string value) {
    for (auto& [k, v] : items_) {
        if (SameKey(k, key)) {
            v = std::move(value);
            return;
        }
    }
    items_.emplace_back(std::u16string(key), std::move(value));
}

void ConnectionProperties::Remove(std::u16string_view key) {
    std::erase_if(items_, [&](const auto& kv) { return SameKey(kv.first, key); });
}

std::u16string ConnectionProperties::ToString() const {
    std::u16string out;
    for (const auto& [k, v] : items_) {
        if (!out.empty()) out += u';';
        out += k;
        out += u'=';
        // Without quotes, Parse would cut the value at a ';', take a leading quote as an opening
        // one, or trim the outer blanks.
        bool needs = v.find_first_of(u";\"'") != std::u16string::npos ||
                     (!v.empty() && (IsSpace(v.front()) || IsSpace(v.back())));
        if (!needs) {
            out += v;
            continue;
        }
        // Prefers the quote that needs no doubling: say "hi" is written as 'say "hi"'. A value
        // with both kinds goes in single quotes, its own single quotes doubled.
        const char16_t q = v.find(u'"') == std::u16string::npos ? u'"' : u'\'';
        out += q;
        for (char16_t c : v) {
            if (c == q) out += q;
            out += c;
        }
        out += q;
    }
    return out;
}

}  // namespace provider
