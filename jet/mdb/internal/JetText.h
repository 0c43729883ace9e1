// JetTextDecoder: text as Jet stores it: Jet 4 UCS-2, plain or in its compressed form (a 0xFF 0xFE
// mark, then runs of one-byte characters and two-byte characters switched by 0x00 bytes); Jet 3
// bytes in the file's Windows code page.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/Status.h"
#include "base/TextCodec.h"
#include "jet/mdb/internal/CodePageTable.h"

namespace jet::mdb {

class JetTextDecoder {
  public:
    // Jet 4 when codec is null; Jet 3 decodes through a lookup table filled from `codec` (not
    // owned, must outlive this) and through the codec itself for what the table lacks.
    explicit JetTextDecoder(const base::TextCodec* codec);

    // Replaces `out` with the text of the n bytes at p. kCorrupt (message says what is wrong,
    // the caller adds where) on bytes that are no valid text.
    [[gnu::always_inline]] base::Status Decode(const std::uint8_t* p, std::size_t n,
                                               std::u16string& out) {
        // Plain Jet 4 text, the usual case, is copied in line; the other forms, and every
        // failure, are DecodeOther's. `out` is resized, not cleared first: only the part beyond
        // its old length gets zeroed. Forced in line, as the row decoder is, for every text
        // column of every row.
        if (std::endian::native == std::endian::little && codec_ == nullptr && n % 2 == 0 &&
            !(n >= 2 && p[0] == 0xFF && p[1] == 0xFE)) {
            out.resize(n / 2);
            std::memcpy(out.data(), p, n);
            return base::Status::Ok();
        }
        return DecodeOther(p, n, out);
    }

  private:
    base::Status DecodeOther(const std::uint8_t* p, std::size_t n, std::u16string& out);

    const base::TextCodec* codec_;
    std::unique_ptr<CodePageTable> table_;
};

}  // namespace jet::mdb
