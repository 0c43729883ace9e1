// JetTextDecoder: text as Jet stores it: Jet 4 UCS-2, plain or in its compressed form (a 0xFF 0xFE
// mark, then runs of one-byte characters and two-byte characters switched by 0x00 bytes); Jet 3
// bytes in the file's Windows code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Status.h"
#include "base/TextCodec.h"
#include "jet/Foundation.h"
#include "jet/mdb/CodePageTable.h"

namespace jet::mdb {

class JetTextDecoder {
  public:
    // Jet 4 when codec is null; Jet 3 decodes through a lookup table filled from `codec` (not
    // owned, must outlive this) and through the codec itself for what the table lacks.
    explicit JetTextDecoder(const TextCodec* codec);

    // Replaces `out` with the text of the n bytes at p. kCorrupt (message says what is wrong,
    // the caller adds where) on bytes that are no valid text.
    Status Decode(const std::uint8_t* p, std::size_t n, std::u16string& out);

  private:
    const TextCodec* codec_;
    std::unique_ptr<CodePageTable> table_;
};

}  // namespace jet::mdb
