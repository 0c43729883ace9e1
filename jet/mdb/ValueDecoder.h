// ValueDecoder: turns the stored bytes of one column into a Value (the mapping is listed in
// MdbDatabase.h). Reuses the Value's buffers, so decoding a row of a scan allocates nothing once
// the buffers have grown.
#pragma once

#include <cstdint>
#include <string>

#include "base/Status.h"
#include "base/TextCodec.h"
#include "base/Value.h"
#include "jet/Foundation.h"
#include "jet/mdb/JetText.h"
#include "jet/mdb/LongValueReader.h"
#include "jet/mdb/TableDef.h"

namespace jet::mdb {

class ValueDecoder {
  public:
    // codec: Jet 3 text (not owned); null for Jet 4.
    ValueDecoder(PageFile& file, const JetFormat& format, const TextCodec* codec);

    // Decodes the n bytes at p of a non-null column c into v. kCorrupt or kUnsupported with a
    // message saying what is wrong (the caller adds where).
    Status Decode(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t n, Value& v);

  private:
    JetTextDecoder text_;
    LongValueReader long_values_;
    std::string scratch_;
};

}  // namespace jet::mdb
