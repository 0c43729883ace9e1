// Decoding of Jet text values and names.
#include "jet/mdb/internal/JetText.h"

#include <string_view>

#include "base/Coding.h"
#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::LoadLe16;
using base::Status;
using base::TextCodec;

JetTextDecoder::JetTextDecoder(const TextCodec* codec)
    : codec_(codec), table_(codec != nullptr ? std::make_unique<CodePageTable>(*codec) : nullptr) {}

Status JetTextDecoder::DecodeOther(const std::uint8_t* p, std::size_t n, std::u16string& out) {
    if (codec_ != nullptr) {
        if (table_->Decode(p, n, out)) return Status::Ok();
        out.clear();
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
                if (k + 1 >= n) return errors::CompressedTextCut();
                out[w++] = static_cast<char16_t>(LoadLe16(p + k));
                k += 2;
            }
        }
        out.resize(w);
        return Status::Ok();
    }
    if (n % 2 != 0) return errors::OddTextLength();
    // Plain text on a big-endian machine (a little-endian one copies it in Decode).
    out.resize(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) out[k] = static_cast<char16_t>(LoadLe16(p + 2 * k));
    return Status::Ok();
}

}  // namespace jet::mdb
