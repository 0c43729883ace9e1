// Field encodings of a Paradox record (see FORMAT.md for the byte layouts).
#include "jet/paradox/internal/RecordCodec.h"

#include <cmath>
#include <cstring>

#include "base/Coding.h"
#include "base/DateTime.h"
#include "base/ValueText.h"
#include "jet/paradox/FlippedNumbers.h"
#include "jet/paradox/internal/ParadoxErrors.h"

namespace jet::paradox {
using base::AppendDecimal;
using base::Code;
using base::Decimal;
using base::kLastDay;
using base::kMsPerDay;
using base::LoadLe32;
using base::Status;
using base::StoreLe16;
using base::StoreLe32;
using base::Value;
using base::ValueType;

namespace {

bool IsBlob(FieldType t) {
    return t == FieldType::kMemo || t == FieldType::kBlob || t == FieldType::kFormattedMemo ||
           t == FieldType::kOle || t == FieldType::kGraphic;
}
bool IsTextBlob(FieldType t) { return t == FieldType::kMemo || t == FieldType::kFormattedMemo; }

unsigned __int128 Pow10(int n) {
    unsigned __int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// An integral value of any numeric Value type, or false.
bool AsInteger(const Value& v, std::int64_t* out) {
    switch (v.type) {
        case ValueType::kInt:
        case ValueType::kBool:
            *out = v.i;
            return true;
        case ValueType::kDouble:
            if (std::isfinite(v.d) && std::trunc(v.d) == v.d && std::fabs(v.d) < 9.2e18) {
                *out = static_cast<std::int64_t>(v.d);
                return true;
            }
            return false;
        case ValueType::kCurrency:
            if (v.i % 10000 != 0) return false;
            *out = v.i / 10000;
            return true;
        case ValueType::kDecimal: {
            unsigned __int128 p = Pow10(v.dec.scale);
            if (v.dec.mantissa % p != 0) return false;
            unsigned __int128 m = v.dec.mantissa / p;
            if (m > static_cast<unsigned __int128>(INT64_MAX)) return false;
            *out = v.dec.negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
            return true;
        }
        default:
            return false;
    }
}

bool AsDouble(const Value& v, double* out) {
    switch (v.type) {
        case ValueType::kDouble:
            *out = v.d;
            return true;
        case ValueType::kInt:
            if (v.i > (std::int64_t{1} << 53) || v.i < -(std::int64_t{1} << 53)) return false;
            *out = static_cast<double>(v.i);
            return true;
        case ValueType::kCurrency:
            *out = static_cast<double>(v.i) / 10000.0;
            return true;
        case ValueType::kDecimal: {
            std::string s;
            AppendDecimal(v.dec, s);
            *out = std::strtod(s.c_str(), nullptr);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

Status RecordCodec::FieldError(Code code, int field, std::int64_t row_number, const Value& v,
                               const std::string& detail) const {
    return errors::BadValue(code, table_, h_.schema.fields[field].name, row_number, v, detail);
}

bool RecordCodec::DecodeText(std::string_view bytes, std::u16string& out) {
    return codec_.Decode(bytes, out).ok();
}

int RecordCodec::key_bytes() const {
    int n = 0;
    for (int i = 0; i < h_.schema.key_fields; ++i) n += FieldBytes(h_.schema.fields[i]);
    return n;
}

// A copy sends millions of rows whose values already have their field's type: those shapes are
// stored here with one test each, without the conversions, the scratch string and the messages
// of EncodeField. Whatever does not match exactly (another value type, a value out of range, a
// text that does not fit) is refused, and goes to EncodeField, which clears the field again,
// converts what it can and gives every error, so both ways store the same bytes and refuse the
// same values. The field's bytes must be zero beforehand.
inline bool RecordCodec::StoreShaped(const FieldDef& f, const Value& v, std::uint8_t* p) const {
    switch (f.type) {
        case FieldType::kAlpha:
            // EncodeInto stops at the field's end (-2) and at a character the code page lacks or
            // a NUL, which would end the text for every reader (-1): testing each character as
            // it is converted costs nothing extra, where a search for a NUL first would read
            // every text twice. EncodeField names the fault.
            return v.type == ValueType::kText && codec_.EncodeInto(v.text, p, f.size) >= 0;
        // The sizes are fixed by the type (the header is refused otherwise); testing them lets
        // the stores be of a constant width. The most negative value of each width would be all
        // zeros, i.e. blank, so the ranges leave it out.
        case FieldType::kLong:
        case FieldType::kAutoIncrement:
            if (v.type == ValueType::kInt && f.size == 4 && v.i >= -2147483647 &&
                v.i <= 2147483647) {
                StoreFlippedInt(p, v.i, 4);
                return true;
            }
            return false;
        case FieldType::kShort:
            if (v.type == ValueType::kInt && f.size == 2 && v.i >= -32767 && v.i <= 32767) {
                StoreFlippedInt(p, v.i, 2);
                return true;
            }
            return false;
        case FieldType::kNumber:
        case FieldType::kCurrency:
            if (v.type == ValueType::kDouble && f.size == 8 && std::isfinite(v.d)) {
                StoreFlippedDouble(p, v.d);
                return true;
            }
            return false;
        default:
            return false;
    }
}

Status RecordCodec::Encode(const Record& row, std::int64_t row_number, std::uint8_t* out,
                           BlobFile* blobs) {
    const int n = static_cast<int>(h_.schema.fields.size());
    if (static_cast<int>(row.size()) != n) {
        return errors::CountMismatch(table_, static_cast<std::size_t>(n), row.size());
    }
    // One clear of the whole record makes every NULL, every text's padding and every field
    // the shapes leave alone blank, so that no field needs a clear of its own.
    std::memset(out, 0, h_.record_size);
    const FieldDef* fields = h_.schema.fields.data();
    const int* offsets = h_.offsets.data();
    for (int i = 0; i < n; ++i) {
        const Value& v = row[i];
        std::uint8_t* p = out + offsets[i];
        if (v.type == ValueType::kNull || StoreShaped(fields[i], v, p)) continue;
        RETURN_IF_ERROR(EncodeField(i, v, row_number, p, blobs));
    }
    return Status::Ok();
}

bool RecordCodec::EncodeShaped(const Value* const* row, std::uint8_t* out) const {
    std::memset(out, 0, h_.record_size);
    const FieldDef* fields = h_.schema.fields.data();
    const int* offsets = h_.offsets.data();
    const int n = static_cast<int>(h_.schema.fields.size());
    for (int i = 0; i < n; ++i) {
        const Value* v = row[i];
        if (v != nullptr && !StoreShaped(fields[i], *v, out + offsets[i])) return false;
    }
    return true;
}

Status RecordCodec::EncodeKey(const Record& row, std::int64_t row_number, std::uint8_t* out) {
    int off = 0;
    for (int i = 0; i < h_.schema.key_fields; ++i) {
        RETURN_IF_ERROR(EncodeField(i, row[i], row_number, out + off, nullptr));
        off += FieldBytes(h_.schema.fields[i]);
    }
    return Status::Ok();
}

Status RecordCodec::EncodeField(int i, const Value& v, std::int64_t row_number, std::uint8_t* p,
                                BlobFile* blobs) {
    const FieldDef& f = h_.schema.fields[i];
    const int size = FieldBytes(f);
    std::memset(p, 0, size);
    if (v.is_null()) return Status::Ok();
    auto mismatch = [&]() {
        return FieldError(Code::kTypeMismatch, i, row_number, v, errors::NotConvertible());
    };
    auto range = [&]() {
        return FieldError(Code::kOutOfRange, i, row_number, v, errors::OutOfFieldRange());
    };
    switch (f.type) {
        case FieldType::kAlpha: {
            if (v.type != ValueType::kText) return mismatch();
            if (v.text.empty()) return Status::Ok();  // stored as blank, like NULL
            scratch_.clear();
            if (v.text.find(u'\0') != std::u16string::npos) {
                return FieldError(Code::kNotRepresentable, i, row_number, v, errors::NulInAlpha());
            }
            if (Status s = codec_.Encode(v.text, scratch_); !s.ok()) {
                return FieldError(Code::kNotRepresentable, i, row_number, v, s.message());
            }
            if (scratch_.size() > static_cast<std::size_t>(size)) {
                return FieldError(Code::kTooLong, i, row_number, v,
                                  errors::LongerThanField(size, scratch_.size()));
            }
            std::memcpy(p, scratch_.data(), scratch_.size());
            return Status::Ok();
        }
        case FieldType::kShort:
        case FieldType::kLong:
        case FieldType::kAutoIncrement: {
            std::int64_t x;
            if (!AsInteger(v, &x)) return mismatch();
            const std::int64_t lim = f.type == FieldType::kShort ? 32767 : 2147483647;
            if (x < -lim || x > lim) return range();
            StoreFlippedInt(p, x, size);
            return Status::Ok();
        }
        case FieldType::kNumber:
        case FieldType::kCurrency: {
            double d;
            if (!AsDouble(v, &d)) return mismatch();
            if (!std::isfinite(d)) return range();
            StoreFlippedDouble(p, d);
            return Status::Ok();
        }
        case FieldType::kDate: {
            std::int64_t days;
            if (v.type == ValueType::kDate) {
                days = v.i;
            } else if (v.type == ValueType::kTimestamp && v.i % kMsPerDay == 0) {
                days = v.i / kMsPerDay;
            } else {
                return mismatch();
            }
            if (days < 0 || days > kLastDay) return range();
            StoreFlippedInt(p, days + 1, 4);
            return Status::Ok();
        }
        case FieldType::kTime:
            if (v.type != ValueType::kTime) return mismatch();
            if (v.i < 0 || v.i >= kMsPerDay) return range();
            StoreFlippedInt(p, v.i, 4);
            return Status::Ok();
        case FieldType::kTimestamp: {
            std::int64_t ms;
            if (v.type == ValueType::kTimestamp) {
                ms = v.i;
            } else if (v.type == ValueType::kDate) {
                ms = v.i * kMsPerDay;
            } else {
                return mismatch();
            }
            if (ms < 0 || ms >= (kLastDay + 1) * kMsPerDay) return range();
            StoreFlippedDouble(p, static_cast<double>(ms + kMsPerDay));
            return Status::Ok();
        }
        case FieldType::kLogical: {
            std::int64_t x;
            if (v.type == ValueType::kBool || v.type == ValueType::kInt) {
                x = v.i;
            } else {
                return mismatch();
            }
            p[0] = x ? 0x81 : 0x80;
            return Status::Ok();
        }
        case FieldType::kBcd: {
            Decimal d;
            if (v.type == ValueType::kDecimal) {
                d = v.dec;
            } else if (v.type == ValueType::kInt) {
                d.negative = v.i < 0;
                d.mantissa = v.i < 0 ? static_cast<unsigned __int128>(-(v.i + 1)) + 1 : v.i;
            } else if (v.type == ValueType::kCurrency) {
                d.negative = v.i < 0;
                d.mantissa = v.i < 0 ? static_cast<unsigned __int128>(-(v.i + 1)) + 1 : v.i;
                d.scale = 4;
            } else {
                std::int64_t x;
                if (!AsInteger(v, &x)) return mismatch();
                d.negative = x < 0;
                d.mantissa = x < 0 ? static_cast<unsigned __int128>(-(x + 1)) + 1 : x;
            }
            const int s = f.size;
            unsigned __int128 m = d.mantissa;
            if (d.scale > s) {
                const unsigned __int128 div = Pow10(d.scale - s);
                if (m % div != 0) {
                    return FieldError(Code::kNotRepresentable, i, row_number, v,
                                      errors::TooManyDecimals(s));
                }
                m /= div;
            } else if (d.scale < s) {
                const unsigned __int128 mul = Pow10(s - d.scale);
                if (m > (Pow10(32) - 1) / mul) return range();
                m *= mul;
            }
            if (m >= Pow10(32)) return range();
            const bool neg = d.negative && m != 0;
            p[0] = static_cast<std::uint8_t>((neg ? 0x00 : 0x80) | s);
            for (int k = 31; k >= 0; --k) {
                int digit = static_cast<int>(m % 10);
                m /= 10;
                if (neg) digit = 0xF - digit;
                std::uint8_t& b = p[1 + k / 2];
                if (k % 2) {
                    b = static_cast<std::uint8_t>((b & 0xF0) | digit);
                } else {
                    b = static_cast<std::uint8_t>((b & 0x0F) | (digit << 4));
                }
            }
            return Status::Ok();
        }
        case FieldType::kBytes: {
            if (v.type != ValueType::kBytes && v.type != ValueType::kGuid) return mismatch();
            if (v.bytes.empty()) return Status::Ok();
            if (v.bytes.size() > static_cast<std::size_t>(size)) {
                return FieldError(Code::kTooLong, i, row_number, v, errors::LongerThanField(size));
            }
            if (AllZero(reinterpret_cast<const std::uint8_t*>(v.bytes.data()), v.bytes.size())) {
                return FieldError(Code::kNotRepresentable, i, row_number, v,
                                  errors::AllZeroBytes());
            }
            std::memcpy(p, v.bytes.data(), v.bytes.size());
            return Status::Ok();
        }
        default:
            break;
    }
    if (!IsBlob(f.type)) return mismatch();
    // Memo and binary values: a leader (the first bytes) and a 10-byte tail.
    const std::string* data = nullptr;
    if (IsTextBlob(f.type)) {
        if (v.type != ValueType::kText) return mismatch();
        if (v.text.empty()) return Status::Ok();
        scratch_.clear();
        if (Status s = codec_.Encode(v.text, scratch_); !s.ok()) {
            return FieldError(Code::kNotRepresentable, i, row_number, v, s.message());
        }
        data = &scratch_;
    } else {
        if (v.type != ValueType::kBytes) return mismatch();
        if (v.bytes.empty()) return Status::Ok();
        data = &v.bytes;
    }
    const std::size_t leader = static_cast<std::size_t>(size - 10);
    std::uint32_t pointer = 0;
    if (data->size() > 0xFFFFFFF0u)
        return FieldError(Code::kTooLong, i, row_number, v, errors::ValueTooLong());
    if (data->size() > leader) {
        if (!blobs) return errors::NoMemoFile(table_);
        auto r = blobs->Append(*data);
        if (!r.ok()) return r.status();
        pointer = *r;
    }
    std::memcpy(p, data->data(), std::min(leader, data->size()));
    StoreLe32(p + leader, pointer);
    StoreLe32(p + leader + 4, static_cast<std::uint32_t>(data->size()));
    StoreLe16(p + leader + 8, pointer ? 1 : 0);
    return Status::Ok();
}

Status RecordCodec::Decode(const std::uint8_t* rec, Record& row, BlobFile* blobs,
                           const std::string& path) {
    const int n = static_cast<int>(h_.schema.fields.size());
    row.resize(n);
    for (int i = 0; i < n; ++i) {
        RETURN_IF_ERROR(DecodeField(i, rec + h_.offsets[i], row[i], blobs, path));
    }
    return Status::Ok();
}

Status RecordCodec::DecodeField(int i, const std::uint8_t* p, Value& v, BlobFile* blobs,
                                const std::string& path) {
    const FieldDef& f = h_.schema.fields[i];
    const int size = FieldBytes(f);
    auto bad = [&](const std::string& what) { return errors::CorruptField(path, f.name, what); };
    if (AllZero(p, size)) {
        v.type = ValueType::kNull;
        return Status::Ok();
    }
    switch (f.type) {
        case FieldType::kAlpha: {
            const std::size_t len = strnlen(reinterpret_cast<const char*>(p), size);
            v.type = ValueType::kText;
            v.text.clear();
            if (!DecodeText(std::string_view(reinterpret_cast<const char*>(p), len), v.text)) {
                return bad(errors::UnreadableText(codec_.code_page()));
            }
            return Status::Ok();
        }
        case FieldType::kShort:
        case FieldType::kLong:
        case FieldType::kAutoIncrement:
            v.type = ValueType::kInt;
            v.i = LoadFlippedInt(p, size);
            return Status::Ok();
        case FieldType::kNumber:
        case FieldType::kCurrency:
            v.type = ValueType::kDouble;
            v.d = LoadFlippedDouble(p);
            return Status::Ok();
        case FieldType::kDate:
            v.type = ValueType::kDate;
            v.i = LoadFlippedInt(p, 4) - 1;
            return Status::Ok();
        case FieldType::kTime:
            v.type = ValueType::kTime;
            v.i = LoadFlippedInt(p, 4);
            return Status::Ok();
        case FieldType::kTimestamp: {
            const double d = LoadFlippedDouble(p);
            if (!std::isfinite(d) || std::fabs(d) > 9e17) return bad(errors::DateOutOfRange());
            v.type = ValueType::kTimestamp;
            v.i = static_cast<std::int64_t>(std::llround(d)) - kMsPerDay;
            return Status::Ok();
        }
        case FieldType::kLogical:
            v.type = ValueType::kBool;
            v.i = p[0] == 0x80 ? 0 : 1;
            return Status::Ok();
        case FieldType::kBcd: {
            const bool neg = (p[0] & 0x80) == 0;
            const int s = p[0] & 0x3F;
            if (s > 32) return bad(errors::BcdDigitCountInvalid());
            unsigned __int128 m = 0;
            for (int k = 0; k < 32; ++k) {
                int digit = k % 2 ? (p[1 + k / 2] & 0x0F) : (p[1 + k / 2] >> 4);
                if (neg) digit = 0xF - digit;
                if (digit > 9) return bad(errors::BcdDigitInvalid());
                m = m * 10 + digit;
            }
            v.type = ValueType::kDecimal;
            v.dec.mantissa = m;
            v.dec.scale = static_cast<std::uint8_t>(s);
            v.dec.negative = neg && m != 0;
            return Status::Ok();
        }
        case FieldType::kBytes:
            v.type = ValueType::kBytes;
            v.bytes.assign(reinterpret_cast<const char*>(p), size);
            return Status::Ok();
        default:
            break;
    }
    const std::size_t leader = static_cast<std::size_t>(size - 10);
    const std::uint32_t pointer = LoadLe32(p + leader);
    const std::uint32_t length = LoadLe32(p + leader + 4);
    std::string local;
    std::string& data = IsTextBlob(f.type) ? local : v.bytes;
    if (length == 0) {
        v.type = ValueType::kNull;
        return Status::Ok();
    }
    if (pointer == 0) {
        if (length > leader) return bad(errors::MemoLengthInvalid());
        data.assign(reinterpret_cast<const char*>(p), length);
    } else {
        if (!blobs) return bad(errors::MemoFileAbsent());
        RETURN_IF_ERROR(blobs->Read(pointer, length, data));
    }
    if (IsTextBlob(f.type)) {
        v.type = ValueType::kText;
        v.text.clear();
        if (!DecodeText(data, v.text)) {
            return bad(errors::UnreadableText(codec_.code_page()));
        }
    } else {
        v.type = ValueType::kBytes;
    }
    return Status::Ok();
}

}  // namespace jet::paradox
