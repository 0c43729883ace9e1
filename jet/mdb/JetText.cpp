// Decoding of Jet text values and names.
#include "jet/mdb/JetText.h"

#include <bit>
#include <cstring>
#include <string_view>

namespace jet::mdb {

namespace {
// Windows code page 1252 from 0x80 to 0x9F; the bytes it leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the C1 control characters of the same value, as Windows converts them.
// The other bytes are the Latin-1 characters of the same value.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
}  // namespace

Status JetTextDecoder::Decode(const std::uint8_t* p, std::size_t n, std::u16string& out) {
    out.clear();
    if (windows_1252_) {
        out.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t b = p[k];
            out[k] = (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : static_cast<char16_t>(b);
        }
        return Status::Ok();
    }
    if (codec_ != nullptr) {
        return codec_->Decode(std::string_view(reinterpret_cast<const char*>(p), n), out);
    }
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        // Compressed: starts in one-byte mode; each 0x00 switches the mode.
        out.resize(n - 2);
        std::size_t w = 0;
        bool narrow = true;
        std::size_t k = 2;
        while (k < n) {
            if (p[k] == 0x00) {
                narrow = !narrow;
                ++k;
            } else if (narrow) {
                out[w++] = p[k++];
            } else {
                if (k + 1 >= n)
                    return Status(Code::kCorrupt, "圧縮された文字列が途中で終わっています");
                out[w++] = static_cast<char16_t>(p[k] | (p[k + 1] << 8));
                k += 2;
            }
        }
        out.resize(w);
        return Status::Ok();
    }
    if (n % 2 != 0) return Status(Code::kCorrupt, "UCS-2 の文字列の長さが奇数です");
    out.resize(n / 2);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), p, n);
    } else {
        for (std::size_t k = 0; k < n / 2; ++k) {
            out[k] = static_cast<char16_t>(p[2 * k] | (p[2 * k + 1] << 8));
        }
    }
    return Status::Ok();
}

}  // namespace jet::mdb
