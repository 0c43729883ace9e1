// TextCodec: table-driven conversion; the tables are compiled in (codepages/) or made through
// iconv (CodePageBuilder).
#include "base/TextCodec.h"

#include <map>
#include <memory>
#include <mutex>

#include "base/internal/CodePageBuilder.h"
#include "base/internal/TextErrors.h"

namespace base {

Result<const TextCodec*> TextCodec::ForCodePage(int code_page) {
    // One codec per code page, made on first use and never freed, so that every caller may keep
    // the pointer; tables made at run time stay with their codec.
    struct Entry {
        std::unique_ptr<BuiltCodePage> built;
        std::unique_ptr<TextCodec> codec;
    };
    static std::mutex mu;
    static std::map<int, Entry> codecs;
    std::lock_guard<std::mutex> lock(mu);
    auto it = codecs.find(code_page);
    if (it == codecs.end()) {
        Entry e;
        if (const CodePageTables* t = BuiltInCodePage(code_page)) {
            e.codec.reset(new TextCodec(code_page, *t));
        } else if ((e.built = BuildCodePage(code_page))) {
            e.codec.reset(new TextCodec(code_page, e.built->tables()));
        }
        // Every code page we accept writes ASCII as itself.
        if (e.codec && e.codec->t_.Encoded(u'A') != 'A') e.codec.reset();
        it = codecs.emplace(code_page, std::move(e)).first;
    }
    if (!it->second.codec) return errors::UnsupportedCodePage(code_page);
    return static_cast<const TextCodec*>(it->second.codec.get());
}

TextCodec::TextCodec(int code_page, const CodePageTables& tables)
    : code_page_(code_page), t_(tables) {}

Status TextCodec::Encode(std::u16string_view text, std::string& out) const {
    const size_t start = out.size();
    out.resize(start + text.size() * 2);
    char* p = out.data() + start;
    for (size_t k = 0; k < text.size(); ++k) {
        const std::uint16_t v = t_.Encoded(text[k]);
        if (v <= 0xFF) {
            *p++ = static_cast<char>(v);
        } else if (v != CodePageTables::kNotHeld) {
            *p++ = static_cast<char>(v >> 8);
            *p++ = static_cast<char>(v & 0xFF);
        } else {
            out.resize(start);
            return NotHeld(text, k);
        }
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return Status::Ok();
}

// Stops at the first problem in text order, which decides between -1 and -2. With cap 5 and three
// two-byte characters, four bytes are written and the third character returns -2.
int TextCodec::EncodeInto(std::u16string_view text, std::uint8_t* out, int cap) const {
    int n = 0;
    for (char16_t c : text) {
        const std::uint16_t v = t_.Encoded(c);
        // One comparison for the usual case of a single byte that is not NUL.
        if (static_cast<std::uint16_t>(v - 1) < 0xFF) {
            if (n >= cap) return -2;
            out[n++] = static_cast<std::uint8_t>(v);
        } else if (v == 0 || v == CodePageTables::kNotHeld) {
            return -1;
        } else {
            if (n + 2 > cap) return -2;
            out[n++] = static_cast<std::uint8_t>(v >> 8);
            out[n++] = static_cast<std::uint8_t>(v & 0xFF);
        }
    }
    return n;
}

Status TextCodec::Decode(std::string_view bytes, std::u16string& out) const {
    const size_t start = out.size();
    out.resize(start + bytes.size());
    char16_t* p = out.data() + start;
    const size_t n = bytes.size();
    for (size_t k = 0; k < n; ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        const std::uint16_t ch = t_.single[b];
        if (ch < CodePageTables::kLead) {
            *p++ = static_cast<char16_t>(ch);
            continue;
        }
        if (ch == CodePageTables::kLead && k + 1 < n) {
            const std::uint16_t two = t_.Pair(b, static_cast<unsigned char>(bytes[k + 1]));
            if (two != 0) {
                *p++ = static_cast<char16_t>(two);
                ++k;
                continue;
            }
        }
        out.resize(start);
        return errors::UnreadableBytes(code_page_);
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return Status::Ok();
}

namespace {
// Characters that Japanese input methods on Linux type with the code point of the JIS X 0208,
// JIS X 0213 and JIS X 0201 mappings, where code page 932 maps the same character elsewhere;
// the pairs of code page 932's table against the Shift_JIS and EUC-JP tables of the C library,
// with — and ¦ of the JIS X 0213 and eucJP-ms mappings and ¥ ‾ of JIS X 0201 Roman. Each pair
// goes both ways: a code page that holds the first of a pair and not the second names the first.
constexpr char32_t kTypedAndHeld[][2] = {
    {0x301C, 0xFF5E},  // 〜 ～
    {0x2212, 0xFF0D},  // − －
    {0x2016, 0x2225},  // ‖ ∥
    {0x2014, 0x2015},  // — ―
    {0x00A2, 0xFFE0},  // ¢ ￠
    {0x00A3, 0xFFE1},  // £ ￡
    {0x00AC, 0xFFE2},  // ¬ ￢
    {0x00A6, 0xFFE4},  // ¦ ￤
    {0x00A5, 0xFFE5},  // ¥ ￥
    {0x203E, 0xFFE3},  // ‾ ￣
};
}  // namespace

bool TextCodec::Holds(char32_t c) const {
    return c < 0x10000 && t_.Encoded(static_cast<char16_t>(c)) != CodePageTables::kNotHeld;
}

char32_t TextCodec::HeldInstead(char32_t c) const {
    if (Holds(c)) return 0;
    for (const auto& pair : kTypedAndHeld) {
        if (pair[0] == c && Holds(pair[1])) return pair[1];
        if (pair[1] == c && Holds(pair[0])) return pair[0];
    }
    return 0;
}

Status TextCodec::NotHeld(std::u16string_view text, std::size_t k) const {
    const char32_t c = CodePointAt(text, k);
    return errors::NotInCodePage(code_page_, c, HeldInstead(c));
}

char32_t CodePointAt(std::u16string_view text, std::size_t k) {
    const char32_t c = text[k];
    if (c >= 0xD800 && c < 0xDC00 && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
        text[k + 1] < 0xE000) {
        return 0x10000 + ((c - 0xD800) << 10) + (text[k + 1] - 0xDC00);
    }
    return c;
}

void AppendUtf16(char32_t c, std::u16string& out) {
    if (c >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
        char32_t c = CodePointAt(s, k);
        if (c >= 0x10000) {
            ++k;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(c, out);
    }
    return out;
}

std::u16string FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t k = 0;
    while (k < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[k]);
        char32_t c;
        int extra;
        if (b < 0x80) {
            c = b;
            extra = 0;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++k;
            continue;
        }
        bool bad = false;
        for (int e = 1; e <= extra; ++e) {
            if (k + e >= s.size() || (static_cast<unsigned char>(s[k + e]) & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(s[k + e]) & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            ++k;
            continue;
        }
        k += extra + 1;
        AppendUtf16(c, out);
    }
    return out;
}

}  // namespace base
