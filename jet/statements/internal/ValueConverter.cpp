// The conversion rules of CONVERSIONS.md, value by value.
#include "jet/statements/internal/ValueConverter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "base/DateTime.h"
#include "base/ValueText.h"
#include "jet/statements/internal/JetErrors.h"

namespace jet {
using base::AppendCurrency;
using base::AppendDate;
using base::AppendDecimal;
using base::AppendDouble;
using base::AppendTime;
using base::AppendTimestamp;
using base::Code;
using base::Decimal;
using base::kLastDay;
using base::kMsPerDay;
using base::kOleEpochDays;
using base::ParseDateTime;
using base::ParseNumber;
using base::SplitTimestamp;
using base::Status;
using base::TextCodec;
using base::Value;
using base::ValueType;

using paradox::FieldType;

namespace {

constexpr std::int64_t kShortMax = 32767;      // -32768 is the blank pattern of a Short
constexpr std::int64_t kLongMax = 2147483647;  // -2^31 is the blank pattern of a Long
constexpr std::int64_t kExactDoubleMax = 9007199254740992;  // 2^53
constexpr int kBcdDigits = 32;

bool IsTextField(FieldType t) {
    return t == FieldType::kAlpha || t == FieldType::kMemo || t == FieldType::kFormattedMemo;
}
bool IsBinaryField(FieldType t) {
    return t == FieldType::kBlob || t == FieldType::kOle || t == FieldType::kGraphic ||
           t == FieldType::kBytes;
}
bool IsIntField(FieldType t) {
    return t == FieldType::kShort || t == FieldType::kLong || t == FieldType::kAutoIncrement;
}
bool IsNumberField(FieldType t) {
    return IsIntField(t) || t == FieldType::kNumber || t == FieldType::kCurrency ||
           t == FieldType::kBcd;
}
bool IsDateField(FieldType t) {
    return t == FieldType::kDate || t == FieldType::kTime || t == FieldType::kTimestamp;
}

int MaxBytesPerUnit(int code_page) {
    switch (code_page) {
        case 932:
        case 936:
        case 949:
        case 950:
            return 2;
        default:
            return 1;
    }
}

// A decimal with trailing zeros of its fraction removed.
Decimal Trimmed(Decimal d) {
    while (d.scale > 0 && d.mantissa % 10 == 0) {
        d.mantissa /= 10;
        --d.scale;
    }
    return d;
}

int DigitCount(unsigned __int128 v) {
    int n = 0;
    while (v != 0) {
        v /= 10;
        ++n;
    }
    return n;
}

// Significant digits and the decimal exponent of the first one: 120.5 -> "1205", 2.
void Scientific(const Decimal& d, std::string& digits, int& exponent) {
    digits.clear();
    Decimal t = Trimmed(d);
    unsigned __int128 m = t.mantissa;
    int trailing = 0;
    while (m != 0 && m % 10 == 0) {
        m /= 10;
        ++trailing;
    }
    std::string rev;
    while (m != 0) {
        rev.push_back(static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    }
    digits.assign(rev.rbegin(), rev.rend());
    exponent = static_cast<int>(digits.size()) - 1 + trailing - t.scale;
}

// The shortest decimal that reads back as `d` (finite).
Decimal DecimalOfDouble(double d) {
    char buf[40];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    (void)ec;
    Decimal r;
    const char* c = buf;
    if (*c == '-') {
        r.negative = true;
        ++c;
    }
    int frac_digits = 0;
    bool after_point = false;
    for (; c < p && *c != 'e'; ++c) {
        if (*c == '.') {
            after_point = true;
            continue;
        }
        r.mantissa = r.mantissa * 10 + static_cast<unsigned>(*c - '0');
        if (after_point) ++frac_digits;
    }
    int exp = 0;
    if (c < p) std::from_chars(c + 1 + (c[1] == '+'), p, exp);
    int scale = frac_digits - exp;
    while (scale < 0) {
        r.mantissa *= 10;
        ++scale;
    }
    r.scale = static_cast<std::uint8_t>(scale);
    if (r.mantissa == 0) r.negative = false;
    return Trimmed(r);
}

bool DecimalToInt(const Decimal& in, std::int64_t* out) {
    Decimal t = Trimmed(in);
    if (t.scale != 0 || t.mantissa > static_cast<unsigned __int128>(INT64_MAX)) return false;
    const auto v = static_cast<std::int64_t>(t.mantissa);
    *out = t.negative ? -v : v;
    return true;
}

// The double that holds `d` exactly (its shortest form has the same digits), if there is one.
bool DecimalToDouble(const Decimal& d, double* out) {
    std::string text;
    AppendDecimal(d, text);
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return false;
    std::string a, b;
    int ea = 0, eb = 0;
    Scientific(d, a, ea);
    Scientific(DecimalOfDouble(v), b, eb);
    if (a != b || (!a.empty() && ea != eb)) return false;
    *out = v;
    return true;
}

// A Money field holds a double; an amount goes in when the double reads back as the same amount
// at four decimals.
bool CurrencyToDouble(std::int64_t scaled, double* out) {
    if (scaled > kExactDoubleMax || scaled < -kExactDoubleMax) return false;
    const double d = static_cast<double>(scaled) / 10000.0;
    if (std::llround(d * 10000.0) != scaled) return false;
    *out = d;
    return true;
}

// The value type Convert hands on unchanged into a field of type `t` whenever the record encoder
// stores it as it is.
ValueType ShapeOf(FieldType t, bool has_codec) {
    switch (t) {
        // CheckAlpha passes every text the encoder can store in the field: one without NUL whose
        // code-page bytes fit (its estimate only ever says yes early). Without the codec it would
        // refuse some of them.
        case FieldType::kAlpha:
            return has_codec ? ValueType::kText : ValueType::kNull;
        // FromInt keeps every integer within ±(2^15 - 1) or ±(2^31 - 1), the ranges the encoder
        // stores.
        case FieldType::kShort:
        case FieldType::kLong:
            return ValueType::kInt;
        // FromDouble keeps every finite double (and an infinite one for Number, which the
        // encoder then refuses as Add does).
        case FieldType::kNumber:
        case FieldType::kCurrency:
            return ValueType::kDouble;
        default:
            return ValueType::kNull;
    }
}

void SetText(Value& out, std::string_view ascii) {
    out.type = ValueType::kText;
    out.text.assign(ascii.begin(), ascii.end());
}

}  // namespace

ValueConverter::ValueConverter(const paradox::FieldDef& field, const TextCodec* codec)
    : field_(field),
      codec_(codec),
      max_bytes_per_unit_(codec ? MaxBytesPerUnit(codec->code_page()) : 2),
      shaped_(ShapeOf(field.type, codec != nullptr)) {}

bool ValueConverter::Accepts(ValueType source, FieldType target) {
    switch (source) {
        case ValueType::kNull:
            return true;
        case ValueType::kText:
            return IsTextField(target) || IsNumberField(target) || IsDateField(target) ||
                   target == FieldType::kLogical;
        case ValueType::kInt:
        case ValueType::kDouble:
        case ValueType::kCurrency:
        case ValueType::kDecimal:
            return IsNumberField(target) || IsTextField(target);
        case ValueType::kBool:
            return target == FieldType::kLogical;
        case ValueType::kDate:
            return target == FieldType::kDate || target == FieldType::kTimestamp ||
                   IsTextField(target);
        case ValueType::kTime:
            return target == FieldType::kTime || IsTextField(target);
        case ValueType::kTimestamp:
            return IsDateField(target) || IsTextField(target);
        case ValueType::kBytes:
            return IsBinaryField(target);
        case ValueType::kGuid:
            return target == FieldType::kBytes || IsTextField(target);
    }
    return false;
}

std::string ValueConverter::FieldTypeName(const paradox::FieldDef& f) {
    switch (f.type) {
        case FieldType::kAlpha:
            return "Alpha(" + std::to_string(f.size) + ")";
        case FieldType::kDate:
            return "Date";
        case FieldType::kShort:
            return "Short";
        case FieldType::kLong:
            return "Long";
        case FieldType::kCurrency:
            return "Money";
        case FieldType::kNumber:
            return "Number";
        case FieldType::kLogical:
            return "Logical";
        case FieldType::kMemo:
            return "Memo";
        case FieldType::kBlob:
            return "Binary";
        case FieldType::kFormattedMemo:
            return "Formatted Memo";
        case FieldType::kOle:
            return "OLE";
        case FieldType::kGraphic:
            return "Graphic";
        case FieldType::kTime:
            return "Time";
        case FieldType::kTimestamp:
            return "Timestamp";
        case FieldType::kAutoIncrement:
            return "Autoincrement";
        case FieldType::kBcd:
            return "BCD(" + std::to_string(f.size) + ")";
        case FieldType::kBytes:
            return "Bytes(" + std::to_string(f.size) + ")";
    }
    return "?";
}

Status ValueConverter::Convert(Value& in, Value& out) {
    const FieldType t = field_.type;
    if (in.type == ValueType::kNull) {
        if (primary_key_) return errors::NullIntoKey();
        out.type = ValueType::kNull;
        return Status::Ok();
    }
    if (in.type != accepted_) {
        if (!Accepts(in.type, t)) return errors::TypeNotAccepted();
        accepted_ = in.type;
    }
    switch (in.type) {
        case ValueType::kText:
            if (IsTextField(t)) {
                if (t == FieldType::kAlpha) RETURN_IF_ERROR(CheckAlpha(in.text));
                out.type = ValueType::kText;
                out.text.swap(in.text);
                return Status::Ok();
            }
            return FromText(in, out);
        case ValueType::kInt:
            if (IsTextField(t)) return IntoText(in, out);
            return FromInt(in.i, out);
        case ValueType::kDouble:
            if (IsTextField(t)) return IntoText(in, out);
            return FromDouble(in.d, out);
        case ValueType::kCurrency: {
            if (IsTextField(t)) return IntoText(in, out);
            if (t == FieldType::kCurrency || t == FieldType::kNumber) {
                double d = 0;
                if (!CurrencyToDouble(in.i, &d)) {
                    return errors::MoneyNotExactDouble();
                }
                out.type = ValueType::kDouble;
                out.d = d;
                return Status::Ok();
            }
            Decimal dec;
            dec.negative = in.i < 0;
            dec.mantissa = in.i < 0 ? static_cast<unsigned __int128>(-(in.i + 1)) + 1
                                    : static_cast<unsigned __int128>(in.i);
            dec.scale = 4;
            return FromDecimal(dec, out);
        }
        case ValueType::kDecimal:
            if (IsTextField(t)) return IntoText(in, out);
            return FromDecimal(in.dec, out);
        case ValueType::kBool:
            out.type = ValueType::kBool;
            out.i = in.i != 0 ? 1 : 0;
            return Status::Ok();
        case ValueType::kDate:
            if (IsTextField(t)) return IntoText(in, out);
            if (in.i < 0 || in.i > kLastDay) return errors::DateOutOfRange();
            if (t == FieldType::kDate) {
                out.type = ValueType::kDate;
                out.i = in.i;
            } else {
                out.type = ValueType::kTimestamp;
                out.i = in.i * kMsPerDay;
            }
            return Status::Ok();
        case ValueType::kTime:
            if (IsTextField(t)) return IntoText(in, out);
            out.type = ValueType::kTime;
            out.i = in.i;
            return Status::Ok();
        case ValueType::kTimestamp:
            if (IsTextField(t)) return IntoText(in, out);
            return FromTimestamp(in.i, out);
        case ValueType::kBytes:
            if (t == FieldType::kBytes && in.bytes.size() > field_.size) {
                return errors::BytesTooLong(in.bytes.size(), field_.size);
            }
            out.type = ValueType::kBytes;
            out.bytes.swap(in.bytes);
            return Status::Ok();
        case ValueType::kGuid:
            if (IsTextField(t)) return IntoText(in, out);
            if (in.bytes.size() > field_.size)
                return errors::GuidTooLong(in.bytes.size(), field_.size);
            out.type = ValueType::kBytes;
            out.bytes.swap(in.bytes);
            return Status::Ok();
        case ValueType::kNull:
            break;
    }
    return errors::TypeNotAccepted();
}

Status ValueConverter::CheckAlpha(const std::u16string& text) {
    // One pass, no branches: NUL characters, and the encoded length for every character the code
    // page can hold (one byte for ASCII and, in double-byte code pages, for half-width katakana;
    // two for the rest).
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t wide = 0;
    unsigned nul = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const char16_t c = p[k];
        nul |= static_cast<unsigned>(c == 0);
        wide += static_cast<std::size_t>(c >= 0x80) &
                static_cast<std::size_t>(!(c >= 0xFF61 && c <= 0xFF9F));
    }
    if (nul) return errors::NulInAlpha();
    const std::size_t bytes = max_bytes_per_unit_ == 2 ? n + wide : n;
    if (bytes <= field_.size) return Status::Ok();
    if (codec_ == nullptr) {
        return errors::TextTooLong(bytes, field_.size, 0);
    }
    // Too long, or holding a character the code page lacks: the encoder tells which.
    scratch_.clear();
    if (Status s = codec_->Encode(text, scratch_); !s.ok()) return s;
    if (scratch_.size() > field_.size) {
        return errors::TextTooLong(scratch_.size(), field_.size, codec_->code_page());
    }
    return Status::Ok();
}

Status ValueConverter::FromText(Value& in, Value& out) {
    const FieldType t = field_.type;
    if (t == FieldType::kLogical) {
        const std::u16string& s = in.text;
        auto is = [&](std::string_view word) {
            if (s.size() != word.size()) return false;
            for (std::size_t k = 0; k < s.size(); ++k) {
                char16_t c = s[k];
                if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
                if (c != static_cast<unsigned char>(word[k])) return false;
            }
            return true;
        };
        if (is("1") || is("-1") || is("true")) {
            out.type = ValueType::kBool;
            out.i = 1;
            return Status::Ok();
        }
        if (is("0") || is("false")) {
            out.type = ValueType::kBool;
            out.i = 0;
            return Status::Ok();
        }
        return errors::NotALogical();
    }
    if (IsDateField(t)) {
        std::optional<Value> v = ParseDateTime(in.text);
        if (!v) return errors::NotADateTime();
        if (!Accepts(v->type, t)) return errors::DateTimeKindMismatch();
        return Convert(*v, out);
    }
    std::optional<Value> v = ParseNumber(in.text);
    if (!v) return errors::NotANumber();
    return Convert(*v, out);
}

Status ValueConverter::IntoText(const Value& in, Value& out) {
    scratch_.clear();
    switch (in.type) {
        case ValueType::kInt: {
            char buf[24];
            auto [p, ec] = std::to_chars(buf, buf + sizeof buf, in.i);
            (void)ec;
            scratch_.assign(buf, p);
            break;
        }
        case ValueType::kDouble:
            if (!std::isfinite(in.d)) return errors::NotFiniteIntoText();
            AppendDouble(in.d, scratch_);
            break;
        case ValueType::kCurrency:
            AppendCurrency(in.i, scratch_);
            break;
        case ValueType::kDecimal:
            AppendDecimal(in.dec, scratch_);
            break;
        case ValueType::kDate:
            AppendDate(in.i, scratch_);
            break;
        case ValueType::kTime:
            AppendTime(in.i, scratch_);
            break;
        case ValueType::kTimestamp:
            AppendTimestamp(in.i, scratch_);
            break;
        case ValueType::kGuid: {
            if (in.bytes.size() != 16) return errors::BadGuidLength();
            static const char* hex = "0123456789ABCDEF";
            const auto* b = reinterpret_cast<const unsigned char*>(in.bytes.data());
            const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
            scratch_.push_back('{');
            for (int k = 0; k < 16; ++k) {
                if (k == 4 || k == 6 || k == 8 || k == 10) scratch_.push_back('-');
                scratch_.push_back(hex[b[order[k]] >> 4]);
                scratch_.push_back(hex[b[order[k]] & 15]);
            }
            scratch_.push_back('}');
            break;
        }
        default:
            return errors::NoTextForType();
    }
    if (field_.type == FieldType::kAlpha && scratch_.size() > field_.size) {
        return errors::AsTextTooLong(scratch_.size(), field_.size);
    }
    SetText(out, scratch_);
    return Status::Ok();
}

Status ValueConverter::FromInt(std::int64_t v, Value& out) {
    switch (field_.type) {
        case FieldType::kShort:
        case FieldType::kLong:
        case FieldType::kAutoIncrement: {
            const std::int64_t max = field_.type == FieldType::kShort ? kShortMax : kLongMax;
            if (v > max || v < -max) {
                return errors::IntegerOutOfRange(max);
            }
            out.type = ValueType::kInt;
            out.i = v;
            return Status::Ok();
        }
        case FieldType::kNumber:
            if (v > kExactDoubleMax || v < -kExactDoubleMax) {
                return errors::IntegerNotExactDouble();
            }
            out.type = ValueType::kDouble;
            out.d = static_cast<double>(v);
            return Status::Ok();
        case FieldType::kCurrency: {
            double d = 0;
            if (v > kExactDoubleMax / 10000 || v < -kExactDoubleMax / 10000 ||
                !CurrencyToDouble(v * 10000, &d)) {
                return errors::NotExactMoney();
            }
            out.type = ValueType::kDouble;
            out.d = d;
            return Status::Ok();
        }
        case FieldType::kBcd: {
            Decimal dec;
            dec.negative = v < 0;
            dec.mantissa = v < 0 ? static_cast<unsigned __int128>(-(v + 1)) + 1
                                 : static_cast<unsigned __int128>(v);
            return FromDecimal(dec, out);
        }
        default:
            return errors::TypeNotAccepted();
    }
}

Status ValueConverter::FromDecimal(const Decimal& d, Value& out) {
    const Decimal t = Trimmed(d);
    switch (field_.type) {
        case FieldType::kShort:
        case FieldType::kLong:
        case FieldType::kAutoIncrement: {
            std::int64_t v = 0;
            if (t.scale != 0) return errors::FractionIntoInteger();
            if (!DecimalToInt(t, &v)) return errors::NumberOutOfRange();
            return FromInt(v, out);
        }
        case FieldType::kNumber: {
            double v = 0;
            if (!DecimalToDouble(t, &v)) {
                return errors::NumberNotExactDouble();
            }
            out.type = ValueType::kDouble;
            out.d = v;
            return Status::Ok();
        }
        case FieldType::kCurrency: {
            if (t.scale > 4) return errors::MoneyTooPrecise();
            Decimal s = t;
            while (s.scale < 4) {
                s.mantissa *= 10;
                ++s.scale;
            }
            double v = 0;
            if (s.mantissa > static_cast<unsigned __int128>(kExactDoubleMax) ||
                !CurrencyToDouble(static_cast<std::int64_t>(s.mantissa) * (s.negative ? -1 : 1),
                                  &v)) {
                return errors::NotExactMoney();
            }
            out.type = ValueType::kDouble;
            out.d = v;
            return Status::Ok();
        }
        case FieldType::kBcd: {
            const int scale = field_.size;
            if (t.scale > scale) {
                return errors::TooManyDecimals(scale);
            }
            Decimal s = t;
            while (s.scale < scale) {
                s.mantissa *= 10;
                ++s.scale;
            }
            if (DigitCount(s.mantissa) > kBcdDigits) {
                return errors::TooManyBcdDigits();
            }
            out.type = ValueType::kDecimal;
            out.dec = s;
            return Status::Ok();
        }
        default:
            return errors::TypeNotAccepted();
    }
}

Status ValueConverter::FromDouble(double d, Value& out) {
    const FieldType t = field_.type;
    if (t == FieldType::kNumber) {
        out.type = ValueType::kDouble;
        out.d = d;
        return Status::Ok();
    }
    if (!std::isfinite(d)) return errors::NotFinite();
    if (t == FieldType::kCurrency) {
        out.type = ValueType::kDouble;
        out.d = d;
        return Status::Ok();
    }
    if (IsIntField(t)) {
        if (d != std::trunc(d)) return errors::FractionIntoInteger();
        if (d > static_cast<double>(kLongMax) || d < -static_cast<double>(kLongMax)) {
            return FromInt(d > 0 ? kLongMax + 1 : -kLongMax - 1, out);
        }
        return FromInt(static_cast<std::int64_t>(d), out);
    }
    return FromDecimal(DecimalOfDouble(d), out);
}

Status ValueConverter::FromTimestamp(std::int64_t ms, Value& out) {
    const auto [days, of_day] = SplitTimestamp(ms);
    switch (field_.type) {
        case FieldType::kTimestamp:
            if (days < 0 || days > kLastDay) {
                return errors::TimestampOutOfRange();
            }
            out.type = ValueType::kTimestamp;
            out.i = ms;
            return Status::Ok();
        case FieldType::kDate:
            if (of_day != 0) return errors::TimeIntoDate();
            if (days < 0 || days > kLastDay) {
                return errors::DateOutOfRange();
            }
            out.type = ValueType::kDate;
            out.i = days;
            return Status::Ok();
        case FieldType::kTime:
            // A time alone is stored by Jet on its day zero, 1899-12-30.
            if (days != kOleEpochDays) {
                return errors::DateIntoTime();
            }
            out.type = ValueType::kTime;
            out.i = of_day;
            return Status::Ok();
        default:
            return errors::TypeNotAccepted();
    }
}

}  // namespace jet
