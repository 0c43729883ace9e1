// CodePageTable: a lookup table for decoding the one- and two-byte characters of a Windows code
// page, filled from TextCodec as characters are met (the codec stays the authority: whatever the
// table does not hold is left to it). Makes Jet 3 text, whose every value would otherwise go
// through the system's converter, about as cheap to decode as Jet 4 text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "base/TextCodec.h"

namespace jet::mdb {

class CodePageTable {
  public:
    // `codec` is not owned and must outlive the table.
    explicit CodePageTable(const base::TextCodec& codec);

    // Replaces `out` with the text of the n bytes at p; false (out unspecified) when a sequence
    // has no one-character meaning in the table, for the caller to hand to the codec.
    bool Decode(const std::uint8_t* p, std::size_t n, std::u16string& out);

  private:
    using Row = std::array<char16_t, 256>;
    static constexpr char16_t kNone = 0xFFFF;     // no character (never one of a code page)
    static constexpr char16_t kUnknown = 0xFFFE;  // not asked yet (neither)
    char16_t Single(std::uint8_t b);
    const Row& Pairs(std::uint8_t lead);

    const base::TextCodec& codec_;
    Row single_;
    std::array<std::unique_ptr<Row>, 256> pairs_;  // per lead byte, filled when first met
};

}  // namespace jet::mdb
