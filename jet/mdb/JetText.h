// JetTextDecoder: text as Jet stores it: Jet 4 UCS-2, plain or in its compressed form (a 0xFF 0xFE
// mark, then runs of one-byte characters and two-byte characters switched by 0x00 bytes); Jet 3
// bytes in the file's Windows code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "jet/base/Status.h"
#include "jet/base/TextCodec.h"

namespace jet::mdb {

class JetTextDecoder {
  public:
    // Jet 4 when codec is null; Jet 3 decodes through codec (not owned, must outlive this).
    explicit JetTextDecoder(TextCodec* codec)
        : codec_(codec), windows_1252_(codec != nullptr && codec->code_page() == 1252) {}

    // Replaces `out` with the text of the n bytes at p. kCorrupt (message says what is wrong,
    // the caller adds where) on bytes that are no valid text.
    Status Decode(const std::uint8_t* p, std::size_t n, std::u16string& out);

  private:
    TextCodec* codec_;
    bool windows_1252_;  // decoded from a table of our own: the system's lacks five bytes
};

}  // namespace jet::mdb
