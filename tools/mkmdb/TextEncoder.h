// TextEncoder: turns UTF-16 text into the bytes a Jet file stores. Jet 4 keeps UCS-2 (little
// endian), optionally in its compressed form; Jet 3 keeps the bytes of the database's code page.
// Nothing is ever replaced: a character the code page cannot hold is an error.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "base/TextCodec.h"
#include "tools/mkmdb/JetFormat.h"

namespace mkmdb {

class TextEncoder {
  public:
    // code_page matters for Jet 3 only.
    static base::Result<std::unique_ptr<TextEncoder>> Create(const JetFormat& format,
                                                             int code_page);

    // Appends the stored bytes of `text`. With `compress` (Jet 4 columns marked for compressed
    // Unicode) the compressed form is used when it is shorter. kNotRepresentable (Jet 3) names
    // the first character the code page cannot hold.
    base::Status Encode(std::u16string_view text, bool compress, std::string& out);

    // Length in the units a Text(n) column counts: UTF-16 code units in Jet 4, bytes in Jet 3.
    base::Result<std::size_t> Units(std::u16string_view text);

    bool jet4() const { return codec_ == nullptr; }
    // The code page of Jet 3 text; 1252 stands for Jet 4, whose text does not depend on one.
    int code_page() const { return codec_ ? codec_->code_page() : 1252; }

  private:
    explicit TextEncoder(const base::TextCodec* codec) : codec_(codec) {}
    const base::TextCodec* codec_;  // null for Jet 4
};

// The compressed form of `text` (starting with FF FE), or an empty string when the text cannot be
// compressed or the compressed form is not shorter than plain UCS-2.
std::string CompressUcs2(std::u16string_view text);

}  // namespace mkmdb
