// TextCodec: table-driven conversion, the tables derived from the C library's iconv.
#include "base/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace base {

// The code pages we accept are stateless and map every character to one BMP code unit and one or
// two bytes, so a codec is two lookup tables built once per code page from the C library's own
// conversion (one character at a time), then shared read-only by every codec of that code page.
struct TextCodec::Tables {
    // Encoding: the bytes of each UTF-16 code unit (high byte first for two), and their count
    // (0: the code page cannot hold it; surrogates are never held).
    std::vector<std::uint16_t> enc_bytes = std::vector<std::uint16_t>(65536);
    std::vector<std::uint8_t> enc_len = std::vector<std::uint8_t>(65536);
    // Decoding: what a single byte is, and the character of each lead/trail pair (0: invalid).
    enum : std::uint8_t { kInvalid, kChar, kLead };
    std::uint8_t single_kind[256] = {};
    std::uint16_t single[256] = {};
    std::vector<std::uint16_t>
        pair;  // lead * 256 + trail, filled only when the code page has leads
};

namespace {

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts the whole input; the number of output bytes, or -1 when any part of it is invalid,
    // incomplete or converted irreversibly.
    int Run(const char* in, size_t n, char* out, size_t room) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        const size_t cap = room;
        size_t r = iconv(cd_, &src, &n, &dst, &room);
        if (r == static_cast<size_t>(-1) || r != 0 || n != 0) return -1;
        if (iconv(cd_, nullptr, nullptr, &dst, &room) == static_cast<size_t>(-1)) return -1;
        return static_cast<int>(cap - room);
    }

  private:
    iconv_t cd_;
};

std::shared_ptr<const TextCodec::Tables> BuildTables(int code_page) {
    const std::string name = "CP" + std::to_string(code_page);
    Iconv enc(name.c_str(), "UTF-16LE");
    Iconv dec("UTF-16LE", name.c_str());
    if (!enc.ok() || !dec.ok()) return nullptr;
    auto t = std::make_shared<TextCodec::Tables>();
    char out[8];
    for (std::uint32_t c = 0; c < 65536; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        const int n = enc.Run(in, 2, out, sizeof out);
        // The C library maps some characters the code page does not hold to a look-alike
        // ("¥" to a backslash, "‖" to "∥") without saying so: only a conversion that decodes back
        // to the same character counts as held.
        char back[8];
        if (n <= 0 || dec.Run(out, static_cast<size_t>(n), back, sizeof back) != 2 ||
            std::memcmp(back, in, 2) != 0) {
            continue;
        }
        if (n == 1) {
            t->enc_len[c] = 1;
            t->enc_bytes[c] = static_cast<unsigned char>(out[0]);
        } else if (n == 2) {
            t->enc_len[c] = 2;
            t->enc_bytes[c] = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                                         static_cast<unsigned char>(out[1]));
        }
    }
    bool has_leads = false;
    for (int b = 0; b < 256; ++b) {
        const char in[1] = {static_cast<char>(b)};
        const int n = dec.Run(in, 1, out, sizeof out);
        if (n == 2) {
            t->single_kind[b] = TextCodec::Tables::kChar;
            t->single[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) |
                                                      static_cast<unsigned char>(out[1]) << 8);
        } else if (n < 0) {
            // A byte that is only the start of a character decodes together with a trail byte.
            for (int trail = 0x40; trail < 256 && !has_leads; ++trail) {
                const char two[2] = {static_cast<char>(b), static_cast<char>(trail)};
                if (dec.Run(two, 2, out, sizeof out) == 2) has_leads = true;
            }
            if (has_leads && t->pair.empty()) t->pair.assign(65536, 0);
            if (!t->pair.empty()) {
                bool lead = false;
                for (int trail = 0; trail < 256; ++trail) {
                    const char two[2] = {static_cast<char>(b), static_cast<char>(trail)};
                    if (dec.Run(two, 2, out, sizeof out) != 2) continue;
                    const auto ch =
                        static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) |
                                                   static_cast<unsigned char>(out[1]) << 8);
                    if (ch == 0) continue;
                    t->pair[static_cast<size_t>(b) * 256 + static_cast<size_t>(trail)] = ch;
                    lead = true;
                }
                if (lead) t->single_kind[b] = TextCodec::Tables::kLead;
            }
        }
    }
    return t;
}

// Tables are immutable once built; this cache only saves building them again.
std::shared_ptr<const TextCodec::Tables> TablesFor(int code_page) {
    static std::mutex mu;
    static std::map<int, std::shared_ptr<const TextCodec::Tables>> cache;
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(code_page);
    if (it != cache.end()) return it->second;
    auto t = BuildTables(code_page);
    if (t) cache.emplace(code_page, t);
    return t;
}

}  // namespace

Result<std::unique_ptr<TextCodec>> TextCodec::ForCodePage(int code_page) {
    std::shared_ptr<const Tables> t = code_page > 0 ? TablesFor(code_page) : nullptr;
    if (!t || t->enc_len['A'] != 1 || t->enc_bytes['A'] != 'A') {
        return Status(Code::kUnsupported,
                      "コードページ " + std::to_string(code_page) + " には対応していません");
    }
    return std::unique_ptr<TextCodec>(new TextCodec(code_page, std::move(t)));
}

TextCodec::TextCodec(int code_page, std::shared_ptr<const Tables> t)
    : code_page_(code_page), t_(std::move(t)) {}
TextCodec::~TextCodec() = default;

Status TextCodec::Encode(std::u16string_view text, std::string& out) {
    const size_t start = out.size();
    out.resize(start + text.size() * 2);
    char* p = out.data() + start;
    const std::uint8_t* len = t_->enc_len.data();
    const std::uint16_t* bytes = t_->enc_bytes.data();
    for (char16_t c : text) {
        switch (len[c]) {
            case 1:
                *p++ = static_cast<char>(bytes[c]);
                break;
            case 2:
                *p++ = static_cast<char>(bytes[c] >> 8);
                *p++ = static_cast<char>(bytes[c] & 0xFF);
                break;
            default:
                out.resize(start);
                return Status(
                    Code::kNotRepresentable,
                    "コードページ " + std::to_string(code_page_) + " で表せない文字を含んでいます");
        }
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return Status::Ok();
}

int TextCodec::EncodeInto(std::u16string_view text, std::uint8_t* out, int cap) const {
    const std::uint8_t* len = t_->enc_len.data();
    const std::uint16_t* bytes = t_->enc_bytes.data();
    int n = 0;
    for (char16_t c : text) {
        switch (len[c]) {
            case 1:
                if (n >= cap) return -2;
                out[n++] = static_cast<std::uint8_t>(bytes[c]);
                break;
            case 2:
                if (n + 2 > cap) return -2;
                out[n++] = static_cast<std::uint8_t>(bytes[c] >> 8);
                out[n++] = static_cast<std::uint8_t>(bytes[c] & 0xFF);
                break;
            default:
                return -1;
        }
    }
    return n;
}

Status TextCodec::Decode(std::string_view bytes, std::u16string& out) {
    const size_t start = out.size();
    out.resize(start + bytes.size());
    char16_t* p = out.data() + start;
    const size_t n = bytes.size();
    for (size_t k = 0; k < n; ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        const std::uint8_t kind = t_->single_kind[b];
        if (kind == Tables::kChar) {
            *p++ = static_cast<char16_t>(t_->single[b]);
            continue;
        }
        if (kind == Tables::kLead && k + 1 < n) {
            const auto trail = static_cast<unsigned char>(bytes[k + 1]);
            const std::uint16_t ch = t_->pair[static_cast<size_t>(b) * 256 + trail];
            if (ch != 0) {
                *p++ = static_cast<char16_t>(ch);
                ++k;
                continue;
            }
        }
        out.resize(start);
        return Status(Code::kCorrupt, "コードページ " + std::to_string(code_page_) +
                                          " の文字として読めないバイト列があります");
    }
    out.resize(static_cast<size_t>(p - out.data()));
    return Status::Ok();
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
        char32_t c = s[k];
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < s.size() && s[k + 1] >= 0xDC00 &&
            s[k + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[k + 1] - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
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
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace base
