// TextEncoder: UCS-2 with the Jet 4 compression scheme, or code-page bytes for Jet 3.
//
// Compressed text starts with FF FE and is read one byte per character while in compressed mode;
// a 00 byte switches between that mode and plain two-byte characters. A character whose low byte
// is 00 would read as a switch in plain mode, so text holding one is never compressed.
#include "tools/mkmdb/TextEncoder.h"

namespace mkmdb {

namespace {
bool OneByte(char16_t c) { return c != 0 && c < 0x100; }

void PutUnit(std::string& out, char16_t c) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
}
}  // namespace

std::string CompressUcs2(std::u16string_view text) {
    std::size_t one_byte = 0;
    for (char16_t c : text) {
        if ((c & 0xFF) == 0) return std::string();
        one_byte += OneByte(c) ? 1 : 0;
    }
    // Every one-byte character saves a byte at most, and the mark costs two.
    if (one_byte <= 2) return std::string();
    std::string out("\xFF\xFE", 2);
    bool compressed = true;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        const bool one = OneByte(text[i]);
        while (j < text.size() && OneByte(text[j]) == one) ++j;
        const std::size_t run = j - i;
        // A short run of one-byte characters between wide ones costs more in two switches than
        // it saves; keep it wide. A run at the very start or end needs only one switch or none.
        bool want = one;
        if (one && !compressed) {
            const std::size_t switches = j == text.size() ? 1 : 2;
            want = run > switches;
        }
        if (want != compressed) {
            out.push_back('\0');
            compressed = want;
        }
        for (std::size_t k = i; k < j; ++k) {
            if (compressed) {
                out.push_back(static_cast<char>(text[k]));
            } else {
                PutUnit(out, text[k]);
            }
        }
        i = j;
    }
    if (out.size() >= text.size() * 2) return std::string();
    return out;
}

base::Result<std::unique_ptr<TextEncoder>> TextEncoder::Create(const JetFormat& format,
                                                               int code_page) {
    if (format.jet4()) return std::unique_ptr<TextEncoder>(new TextEncoder(nullptr));
    ASSIGN_OR_RETURN(auto codec, base::TextCodec::ForCodePage(code_page));
    return std::unique_ptr<TextEncoder>(new TextEncoder(codec));
}

base::Status TextEncoder::Encode(std::u16string_view text, bool compress, std::string& out) {
    if (codec_ == nullptr) {
        if (compress) {
            std::string c = CompressUcs2(text);
            if (!c.empty()) {
                out += c;
                return base::Status::Ok();
            }
        }
        out.reserve(out.size() + text.size() * 2);
        for (char16_t c : text) PutUnit(out, c);
        return base::Status::Ok();
    }
    // The codec's refusal names the character and what the code page has instead.
    return codec_->Encode(text, out);
}

base::Result<std::size_t> TextEncoder::Units(std::u16string_view text) {
    if (codec_ == nullptr) return text.size();
    std::string bytes;
    RETURN_IF_ERROR(Encode(text, false, bytes));
    return bytes.size();
}

}  // namespace mkmdb
