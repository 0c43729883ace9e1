// TextCodec over iconv, with a fast path for pure ASCII text (the same bytes in every code page
// we accept, including 932).
#include "jet/base/TextCodec.h"

#include <iconv.h>

#include <cerrno>

namespace jet {

// Text passes between UTF-16 and a Windows code page through two iconv descriptors, one for each
// direction, which Handles closes if they were opened. ForCodePage opens both or fails; Encode and
// Decode then append to the caller's string, copying pure ASCII directly and sending everything
// else through Convert. A failed conversion leaves the caller's string as it was. The descriptors
// carry conversion state, so one codec must not convert on two threads at once. ToUtf8 and
// FromUtf8 need no codec and replace malformed input with U+FFFD instead of failing.
struct TextCodec::Handles {
    iconv_t encode = reinterpret_cast<iconv_t>(-1);
    iconv_t decode = reinterpret_cast<iconv_t>(-1);
    ~Handles() {
        if (encode != reinterpret_cast<iconv_t>(-1)) iconv_close(encode);
        if (decode != reinterpret_cast<iconv_t>(-1)) iconv_close(decode);
    }
};

namespace {
// The ASCII shortcuts in Encode and Decode skip iconv, so they depend on bytes below 0x80 meaning
// the same in the code page.
bool AsciiCompatible(int cp) {
    // EBCDIC and the like are not among the code pages a Paradox or Jet file names.
    return cp != 0;
}

// Runs iconv over the whole input; false on any unconvertible or invalid sequence.
bool Convert(iconv_t cd, const char* in, size_t in_len, std::string& out) {
    // Puts the descriptor back in its initial state, because an earlier call may have stopped in
    // the middle of a character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t start = out.size();
    // A first guess that also leaves room for empty input: 10 bytes in give 36 bytes of space. The
    // loop doubles it when it proves too small.
    size_t cap = in_len * 2 + 16;
    out.resize(start + cap);
    char* src = const_cast<char*>(in);
    size_t left = in_len;
    size_t used = 0;
    while (true) {
        // Computed afresh on each pass, since the resize after E2BIG may have moved the buffer.
        char* dst = out.data() + start + used;
        size_t room = cap - used;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        // Taken before the result is examined: iconv also writes output and advances src and left
        // when it stops for lack of room, and the next pass continues from there.
        used = cap - room;
        if (r != static_cast<size_t>(-1)) {
            // Flush any shift state.
            char* d2 = out.data() + start + used;
            size_t room2 = cap - used;
            if (iconv(cd, nullptr, nullptr, &d2, &room2) == static_cast<size_t>(-1)) {
                out.resize(start);
                return false;
            }
            used = cap - room2;
            // iconv reports irreversible conversions in r: treat them as failures, nothing may be
            // replaced silently.
            if (r != 0) {
                out.resize(start);
                return false;
            }
            out.resize(start + used);
            return true;
        }
        if (errno == E2BIG) {
            cap *= 2;
            out.resize(start + cap);
            continue;
        }
        // Invalid or incomplete input ends here; cutting back to start removes whatever was
        // already converted.
        out.resize(start);
        return false;
    }
}
}  // namespace

Result<std::unique_ptr<TextCodec>> TextCodec::ForCodePage(int code_page) {
    std::string name = "CP" + std::to_string(code_page);
    auto h = std::make_unique<Handles>();
    h->encode = iconv_open(name.c_str(), "UTF-16LE");
    h->decode = iconv_open("UTF-16LE", name.c_str());
    // When only one descriptor opened, returning here still closes it, through the destructor of
    // Handles.
    if (h->encode == reinterpret_cast<iconv_t>(-1) || h->decode == reinterpret_cast<iconv_t>(-1) ||
        !AsciiCompatible(code_page)) {
        return Status(Code::kUnsupported,
                      "コードページ " + std::to_string(code_page) + " には対応していません");
    }
    return std::unique_ptr<TextCodec>(new TextCodec(code_page, std::move(h)));
}

TextCodec::TextCodec(int code_page, std::unique_ptr<Handles> h)
    : code_page_(code_page), h_(std::move(h)) {}
// Defined here, where Handles is a complete type, as the unique_ptr needs in order to delete it.
TextCodec::~TextCodec() = default;

Status TextCodec::Encode(std::u16string_view text, std::string& out) {
    bool ascii = true;
    for (char16_t c : text) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        out.reserve(out.size() + text.size());
        for (char16_t c : text) out.push_back(static_cast<char>(c));
        return Status::Ok();
    }
    // iconv counts bytes, hence twice the number of units. The units are passed as they lie in
    // memory, which is UTF-16LE only on a little-endian machine.
    if (!Convert(h_->encode, reinterpret_cast<const char*>(text.data()), text.size() * 2, out)) {
        return Status(Code::kNotRepresentable, "コードページ " + std::to_string(code_page_) +
                                                   " で表せない文字を含んでいます");
    }
    return Status::Ok();
}

Status TextCodec::Decode(std::string_view bytes, std::u16string& out) {
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        out.reserve(out.size() + bytes.size());
        for (char c : bytes) out.push_back(static_cast<char16_t>(c));
        return Status::Ok();
    }
    // The converted bytes go to a temporary string first, so out is touched only after the whole
    // input has been accepted.
    std::string tmp;
    if (!Convert(h_->decode, bytes.data(), bytes.size(), tmp)) {
        return Status(Code::kCorrupt, "コードページ " + std::to_string(code_page_) +
                                          " の文字として読めないバイト列があります");
    }
    const size_t n = tmp.size() / 2;
    const size_t start = out.size();
    out.resize(start + n);
    for (size_t k = 0; k < n; ++k) {
        // Joins two bytes with the low one first: 0x42 0x30 becomes U+3042. The casts to unsigned
        // char keep bytes from 0x80 up from being sign-extended into the other half.
        out[start + k] = static_cast<char16_t>(static_cast<unsigned char>(tmp[2 * k]) |
                                               (static_cast<unsigned char>(tmp[2 * k + 1]) << 8));
    }
    return Status::Ok();
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t k = 0; k < s.size(); ++k) {
        char32_t c = s[k];
        // A high surrogate counts only with a low one right after it: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600. The second unit is then skipped.
        if (c >= 0xD800 && c < 0xDC00 && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[k + 1] - 0xDC00);
            ++k;
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no UTF-8 form, so it becomes the replacement
            // character.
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
        // The lead byte's top bits tell how many continuation bytes follow, and its remaining bits
        // start the code point. A continuation byte in this place falls through to U+FFFD.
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
            // Only the lead byte is given up, so that a valid character right behind it is not
            // lost: E3 41 yields U+FFFD and then "A".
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

}  // namespace jet
