// PathText: the lossless text form of paths and their readable form in messages.
#include "base/PathText.h"

#include "base/TextCodec.h"

namespace base {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at s[k] (overlong forms, encoded surrogates and values
// past U+10FFFF are not valid), or 0, and its code point in *c.
std::size_t ValidSequence(std::string_view s, std::size_t k, char32_t* c) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(k);
    if (b < 0x80) {
        *c = b;
        return 1;
    }
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (k + n > s.size()) return 0;
    if (byte(k + 1) < lo || byte(k + 1) > hi) return 0;
    char32_t v = b & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(k + i) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (byte(k + i) & 0x3F);
    }
    *c = v;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    char32_t c;
    for (std::size_t k = 0; k < s.size();) {
        const std::size_t n = ValidSequence(s, k, &c);
        if (n == 0) return false;
        k += n;
    }
    return true;
}

// One part of a path (no '/'), readable.
void AppendShownPart(std::string_view part, std::string& out) {
    if (IsValidUtf8(part)) {
        out.append(part);
        return;
    }
    if (auto cp932 = TextCodec::ForCodePage(932); cp932.ok()) {
        std::u16string text;
        if ((*cp932)->Decode(part, text).ok()) {
            out += ToUtf8(text);
            return;
        }
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    char32_t c;
    for (std::size_t k = 0; k < part.size();) {
        const std::size_t n = ValidSequence(part, k, &c);
        if (n > 0) {
            out.append(part.substr(k, n));
            k += n;
            continue;
        }
        const auto b = static_cast<unsigned char>(part[k++]);
        out += "\\x";
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0xF]);
    }
}

}  // namespace

std::u16string PathToText(std::string_view path) {
    std::u16string out;
    out.reserve(path.size());
    char32_t c;
    for (std::size_t k = 0; k < path.size();) {
        const std::size_t n = ValidSequence(path, k, &c);
        if (n == 0) {
            out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(path[k])));
            ++k;
            continue;
        }
        AppendUtf16(c, out);
        k += n;
    }
    return out;
}

std::string PathFromText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        char32_t c = CodePointAt(text, k);
        if (c >= 0x10000) {
            ++k;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            out.push_back(static_cast<char>(c - kEscapeBase));
            continue;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(c, out);
    }
    return out;
}

std::string ShownPath(std::string_view path) {
    if (IsValidUtf8(path)) return std::string(path);
    std::string out;
    out.reserve(path.size() + 8);
    for (std::size_t pos = 0;;) {
        const std::size_t slash = path.find('/', pos);
        AppendShownPart(path.substr(pos, slash == std::string_view::npos ? slash : slash - pos),
                        out);
        if (slash == std::string_view::npos) break;
        out.push_back('/');
        pos = slash + 1;
    }
    return out;
}

}  // namespace base
