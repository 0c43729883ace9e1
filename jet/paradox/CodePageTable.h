// CodePageTable: table-driven conversion between UTF-16 and a single- or double-byte code page,
// built once from the system's converter by asking it about every character, so that long
// batches of text convert without a converter call per value. Gives exactly the converter's
// answers; code pages whose conversion depends on neighbouring characters are not tabled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/base/Status.h"
#include "jet/base/TextCodec.h"

namespace jet::paradox {

class CodePageTable {
  public:
    // The table for codec's code page, or null when the code page cannot be tabled.
    static std::unique_ptr<CodePageTable> Build(TextCodec& codec);

    // Appends the code-page bytes of text; false (out unchanged) on a character the code page
    // cannot hold.
    bool Encode(std::u16string_view text, std::string& out) const;
    // Writes the code-page bytes of text to out[0 .. cap) and returns how many there are; -1 on
    // a character the code page cannot hold or a NUL, -2 when the bytes do not fit in cap (out
    // then holds a part of them).
    int EncodeInto(std::u16string_view text, std::uint8_t* out, int cap) const;
    // Appends the text of bytes; false (out unchanged) on bytes not valid in the code page.
    bool Decode(std::string_view bytes, std::u16string& out) const;

  private:
    static constexpr std::uint16_t kNone = 0xFFFF;
    std::vector<std::uint16_t> encode_;  // UTF-16 unit -> byte, or (lead << 8 | trail), 0 = none
    std::vector<std::uint16_t> single_;  // byte -> unit; kNone invalid; kLead starts a pair
    std::vector<std::uint16_t> pair_;    // (lead << 8 | trail) -> unit, kNone invalid
    static constexpr std::uint16_t kLead = 0xFFFE;
};

}  // namespace jet::paradox
