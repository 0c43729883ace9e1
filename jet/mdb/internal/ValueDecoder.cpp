// Decoding of every Jet column type from its stored bytes.
#include "jet/mdb/internal/ValueDecoder.h"

#include <cmath>

#include "base/Coding.h"
#include "base/DateTime.h"
#include "jet/mdb/internal/MdbErrors.h"

namespace jet::mdb {
using base::LoadLe32;
using base::LoadLe64;
using base::LoadLeDouble;
using base::LoadLeFloat;
using base::OleDateToTimestampMs;
using base::Status;
using base::TextCodec;
using base::Value;
using base::ValueType;

namespace {
// OLE dates of the years 100 to 9999, the range the desktop program accepts.
constexpr double kMinOleDate = -657434.0;
constexpr double kMaxOleDate = 2958466.0;
}  // namespace

ValueDecoder::ValueDecoder(PageFile& file, const JetFormat& format, const TextCodec* codec)
    : text_(codec), long_values_(file, format) {}

Status ValueDecoder::DecodeOther(const ColumnLayout& c, const std::uint8_t* p, std::uint32_t n,
                                 Value& v) {
    // Decode has taken the types it decodes in line whenever their bytes suffice: such a type
    // arrives here only with too few bytes.
    if (n < c.width) {
        return errors::ValueLengthMismatch(n);
    }
    switch (c.def.type) {
        case ColumnType::kCurrency:
            v.type = ValueType::kCurrency;
            v.i = static_cast<std::int64_t>(LoadLe64(p));
            return Status::Ok();
        case ColumnType::kSingle:
            v.type = ValueType::kDouble;
            v.d = LoadLeFloat(p);
            return Status::Ok();
        case ColumnType::kDateTime: {
            const double ole = LoadLeDouble(p);
            if (!(ole >= kMinOleDate && ole < kMaxOleDate)) {
                return errors::DateOutOfRange();
            }
            v.type = ValueType::kTimestamp;
            v.i = OleDateToTimestampMs(ole);
            return Status::Ok();
        }
        case ColumnType::kGuid:
            v.type = ValueType::kGuid;
            v.bytes.assign(reinterpret_cast<const char*>(p), 16);
            return Status::Ok();
        case ColumnType::kNumeric: {
            // A sign byte, then a 128-bit magnitude as four little-endian words, most
            // significant word first.
            unsigned __int128 m = 0;
            for (int w = 0; w < 4; ++w) m = (m << 32) | LoadLe32(p + 1 + 4 * w);
            // No more digits than the column's precision (at most 38) allows.
            const int digits = c.def.precision >= 1 && c.def.precision <= 38 ? c.def.precision : 38;
            unsigned __int128 limit = 1;
            for (int k = 0; k < digits; ++k) limit *= 10;
            if (m >= limit || c.def.scale > digits) {
                return errors::NumericTooLong(digits);
            }
            v.type = ValueType::kDecimal;
            v.dec.mantissa = m;
            v.dec.scale = c.def.scale;
            v.dec.negative = (p[0] & 0x80) != 0;
            return Status::Ok();
        }
        case ColumnType::kBinary:
            v.type = ValueType::kBytes;
            v.bytes.assign(reinterpret_cast<const char*>(p), n);
            return Status::Ok();
        case ColumnType::kMemo: {
            RETURN_IF_ERROR(long_values_.Read(p, n, scratch_));
            v.type = ValueType::kText;
            return text_.Decode(reinterpret_cast<const std::uint8_t*>(scratch_.data()),
                                scratch_.size(), v.text);
        }
        case ColumnType::kOle:
            v.type = ValueType::kBytes;
            return long_values_.Read(p, n, v.bytes);
        default:
            return errors::UnsupportedColumnType(static_cast<int>(c.def.type));
    }
}

}  // namespace jet::mdb
