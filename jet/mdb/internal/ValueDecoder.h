// ValueDecoder: turns the stored bytes of one column into a Value (the mapping is listed in
// MdbDatabase.h). Reuses the Value's buffers, so decoding a row of a scan allocates nothing once
// the buffers have grown.
#pragma once

#include <cstdint>
#include <string>

#include "base/Coding.h"
#include "base/Status.h"
#include "base/TextCodec.h"
#include "base/Value.h"
#include "jet/mdb/internal/JetText.h"
#include "jet/mdb/internal/LongValueReader.h"
#include "jet/mdb/internal/TableDef.h"

namespace jet::mdb {

class ValueDecoder {
  public:
    // codec: Jet 3 text (not owned); null for Jet 4.
    ValueDecoder(PageFile& file, const JetFormat& format, const base::TextCodec* codec);

    // Decodes the n bytes at p of a non-null column c into v. kCorrupt or kUnsupported with a
    // message saying what is wrong (the caller adds where).
    [[gnu::always_inline]] base::Status Decode(const ColumnLayout& c, const std::uint8_t* p,
                                               std::uint32_t n, base::Value& v) {
        // The plain numbers and text, the bulk of most tables, are decoded in line; the other
        // types, and every failure, are DecodeOther's. Forced in line: it runs for every column
        // of every row a scan reads.
        if (n >= c.width) {
            switch (c.def.type) {
                case ColumnType::kByte:
                    return Int(v, p[0]);
                case ColumnType::kInteger:
                    return Int(v, static_cast<std::int16_t>(base::LoadLe16(p)));
                case ColumnType::kLong:
                    return Int(v, static_cast<std::int32_t>(base::LoadLe32(p)));
                case ColumnType::kDouble:
                    v.type = base::ValueType::kDouble;
                    v.d = base::LoadLeDouble(p);
                    return base::Status::Ok();
                case ColumnType::kText:
                    v.type = base::ValueType::kText;
                    return text_.Decode(p, n, v.text);
                default:
                    break;
            }
        }
        return DecodeOther(c, p, n, v);
    }

  private:
    static base::Status Int(base::Value& v, std::int64_t i) {
        v.type = base::ValueType::kInt;
        v.i = i;
        return base::Status::Ok();
    }
    base::Status DecodeOther(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t n,
                             base::Value& v);

    JetTextDecoder text_;
    LongValueReader long_values_;
    std::string scratch_;
};

}  // namespace jet::mdb
