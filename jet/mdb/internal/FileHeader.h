// FileHeader: what the reader needs from page 0 of a Jet database file (the format version and
// the code page of Jet 3 text), after removing the mask that covers part of that page.
#pragma once

#include <cstdint>
#include <string>

#include "base/Status.h"
#include "jet/mdb/internal/JetFormat.h"

namespace jet::mdb {

struct FileHeader {
    const JetFormat* format = nullptr;
    int raw_version = 0;          // the version byte: 0 Jet 3, 1 Jet 4, 2 and later newer engines
    std::uint16_t code_page = 0;  // Windows code page of Jet 3 text (0 when the file names none)
};

// Parses the first bytes of a file (`n` of them, at least what was readable of page 0).
// kCorrupt, naming `path`, when they do not open a Jet database.
base::Result<FileHeader> ParseFileHeader(const std::string& path, const std::uint8_t* data,
                                         std::size_t n);

}  // namespace jet::mdb
