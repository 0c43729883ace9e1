// HeaderPage: page 0 of the file, the database definition page: the version, code page, sort
// order, creation date and an empty password, with the area from 0x18 masked by RC4 as the
// engine expects.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mkmdb/JetFormat.h"

namespace mkmdb {

// created: the creation time as an OLE date. code_page: that of Jet 3 text (Jet 4 records 1252).
std::vector<std::uint8_t> EncodeHeaderPage(const JetFormat& format, int code_page, double created);

// Applies (or removes: it is its own inverse) the RC4 mask over `n` bytes at `data`.
void MaskHeader(std::uint8_t* data, std::size_t n);

}  // namespace mkmdb
