// Exact text forms of numbers, amounts, decimals and dates.
#include "base/ValueText.h"

#include <charconv>
#include <cmath>

#include "base/DateTime.h"
#include "base/PathText.h"
#include "base/TextCodec.h"

namespace base {

namespace {
// Turns values into text and reads numbers and dates back. The Append functions add to the
// caller's string without clearing it, so larger forms are built from smaller ones: a timestamp is
// a date, a blank and a time. The two parsers walk the UTF-16 text once with an index and return
// nullopt as soon as the text breaks the expected form. DescribeValue chooses the form for a
// message by the type of the value and hands the work to the Append functions or DescribeText.
void AppendPadded(std::int64_t v, int width, std::string& out) {
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    // The width is a minimum: a longer number is written whole. A minus sign would count towards
    // it and end up behind the zeros (-5 at width 4 gives "00-5"), so callers write the sign
    // themselves and pass a magnitude.
    for (int k = static_cast<int>(p - buf); k < width; ++k) out.push_back('0');
    out.append(buf, p);
}

void AppendUnsigned128(unsigned __int128 v, std::string& out) {
    char buf[48];
    int n = 0;
    // Digits come out lowest first, so they are collected and then written backwards. The do loop
    // runs once even for 0, which gives "0"; the largest 128-bit value has 39 digits and fits the
    // buffer.
    do {
        buf[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    while (n > 0) out.push_back(buf[--n]);
}
}  // namespace

// to_chars without a precision gives the shortest text that reads back as the same double: the
// form is exact without the noise digits of a fixed precision.
void AppendDouble(double d, std::string& out) {
    if (std::isnan(d)) {
        out += "nan";
        return;
    }
    if (std::isinf(d)) {
        out += d < 0 ? "-inf" : "inf";
        return;
    }
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, d);
    (void)ec;
    out.append(buf, p);
}

// A value that a float holds exactly is written as the float's shortest text ("0.1", not the
// double's "0.10000000149011612"), so that a Single column shows what was typed into it.
void AppendSingle(double d, std::string& out) {
    const auto f = static_cast<float>(d);
    // Only a double that is exactly a float may use the shorter float form: the float nearest 0.1
    // prints as "0.1" here but as "0.10000000149011612" through AppendDouble. Other values would
    // lose digits, so they go there.
    if (static_cast<double>(f) != d || std::isnan(d) || std::isinf(d)) {
        AppendDouble(d, out);
        return;
    }
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, f);
    (void)ec;
    out.append(buf, p);
}

// The magnitude is taken in 128 bits and as -(scaled + 1) + 1, since the most negative amount has
// no positive counterpart in 64.
void AppendCurrency(std::int64_t scaled, std::string& out) {
    // Negating INT64_MIN directly would overflow. Adding 1 first keeps the negation in range, and
    // the 1 is put back in 128 bits: -1 becomes 0, then 1.
    unsigned __int128 mag = scaled < 0 ? static_cast<unsigned __int128>(-(scaled + 1)) + 1
                                       : static_cast<unsigned __int128>(scaled);
    // The sign is written apart from the digits because the whole part can be 0: -1 has to give
    // "-0.0001", and 0 cannot carry a sign.
    if (scaled < 0) out.push_back('-');
    AppendUnsigned128(mag / 10000, out);
    out.push_back('.');
    const auto frac = static_cast<int>(mag % 10000);
    AppendPadded(frac, 4, out);
}

void AppendDecimal(const Decimal& d, std::string& out) {
    std::string digits;
    AppendUnsigned128(d.mantissa, digits);
    if (d.negative && d.mantissa != 0) out.push_back('-');
    if (d.scale == 0) {
        out += digits;
        return;
    }
    // At least one digit before the point: 5 with scale 3 is "0.005".
    if (digits.size() <= d.scale) digits.insert(0, d.scale - digits.size() + 1, '0');
    out.append(digits, 0, digits.size() - d.scale);
    out.push_back('.');
    out.append(digits, digits.size() - d.scale, std::string::npos);
}

void AppendDate(std::int64_t days, std::string& out) {
    CivilDate c = CivilFromDays(days);
    // The sign goes out first and the year is padded as a magnitude, so year -5 reads "-0005".
    if (c.year < 0) {
        out.push_back('-');
        AppendPadded(-static_cast<std::int64_t>(c.year), 4, out);
    } else {
        AppendPadded(c.year, 4, out);
    }
    out.push_back('-');
    AppendPadded(c.month, 2, out);
    out.push_back('-');
    AppendPadded(c.day, 2, out);
}

void AppendTime(std::int64_t ms, std::string& out) {
    AppendPadded(ms / 3'600'000, 2, out);
    out.push_back(':');
    AppendPadded(ms / 60'000 % 60, 2, out);
    out.push_back(':');
    AppendPadded(ms / 1000 % 60, 2, out);
    if (ms % 1000 != 0) {
        out.push_back('.');
        AppendPadded(ms % 1000, 3, out);
    }
}

void AppendTimestamp(std::int64_t ms, std::string& out) {
    // The split rounds the day down, so the time part is not negative even before day 0: -1 ms is
    // day -1 at 23:59:59.999.
    const DayAndTime split = SplitTimestamp(ms);
    AppendDate(split.day, out);
    out.push_back(' ');
    AppendTime(split.ms, out);
}

// One pass that builds the exact decimal and, beside it, the ASCII text for from_chars, which an
// exponent needs. Only significant digits count towards the 38 a decimal holds; an exponent
// makes a double; a whole number that fits stays an integer, the most negative one included,
// whose magnitude is beyond INT64_MAX.
std::optional<Value> ParseNumber(std::u16string_view text) {
    std::size_t k = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (k < n && (text[k] == u'+' || text[k] == u'-')) negative = text[k++] == u'-';
    Decimal dec;
    dec.negative = negative;
    int digits = 0, significant = 0;
    bool point = false;
    std::string ascii = negative ? "-" : "";
    for (; k < n; ++k) {
        const char16_t c = text[k];
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (c != u'0' || significant > 0) ++significant;
            if (significant > 38) return std::nullopt;
            dec.mantissa = dec.mantissa * 10 + static_cast<unsigned>(c - u'0');
            if (point) {
                // Checked before it grows: the scale is a byte, which would wrap round and
                // move the point without a word.
                if (dec.scale == 38) return std::nullopt;
                ++dec.scale;
            }
            ascii.push_back(static_cast<char>(c));
        } else if (c == u'.' && !point) {
            point = true;
            ascii.push_back('.');
        } else {
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    if (k < n) {
        if (text[k] != u'e' && text[k] != u'E') return std::nullopt;
        ascii.push_back('e');
        ++k;
        if (k < n && (text[k] == u'+' || text[k] == u'-'))
            ascii.push_back(static_cast<char>(text[k++]));
        std::size_t exp_digits = 0;
        for (; k < n && text[k] >= u'0' && text[k] <= u'9'; ++k, ++exp_digits) {
            ascii.push_back(static_cast<char>(text[k]));
        }
        if (exp_digits == 0 || k != n) return std::nullopt;
        double d = 0;
        auto [p, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
        if (ec != std::errc() || p != ascii.data() + ascii.size() || !std::isfinite(d)) {
            return std::nullopt;
        }
        return Value::Double(d);
    }
    if (dec.scale == 0 && dec.mantissa <= static_cast<unsigned __int128>(INT64_MAX)) {
        const auto v = static_cast<std::int64_t>(dec.mantissa);
        return Value::Int(negative ? -v : v);
    }
    if (dec.scale == 0 && negative &&
        dec.mantissa == static_cast<unsigned __int128>(INT64_MAX) + 1) {
        return Value::Int(INT64_MIN);
    }
    if (dec.mantissa == 0) dec.negative = false;
    return Value::Dec(dec);
}

// The forms AppendDate, AppendTime and AppendTimestamp write, and nothing else.
std::optional<Value> ParseDateTime(std::u16string_view text) {
    std::size_t k = 0;
    const std::size_t n = text.size();
    auto fixed = [&](int width, int* out) {
        int v = 0;
        for (int w = 0; w < width; ++w, ++k) {
            if (k >= n || text[k] < u'0' || text[k] > u'9') return false;
            v = v * 10 + (text[k] - u'0');
        }
        *out = v;
        return true;
    };
    auto expect = [&](char16_t c) {
        if (k < n && text[k] == c) {
            ++k;
            return true;
        }
        return false;
    };
    std::optional<std::int64_t> days;
    std::optional<std::int64_t> ms;
    if (n >= 10 && text[4] == u'-') {
        int y, m, d;
        if (!fixed(4, &y) || !expect(u'-') || !fixed(2, &m) || !expect(u'-') || !fixed(2, &d)) {
            return std::nullopt;
        }
        days = DaysOfDate(CivilDate{y, m, d});
        if (!days) return std::nullopt;
        if (k < n && !expect(u' ')) return std::nullopt;
    }
    if (k < n) {
        int h, mi, s = 0, milli = 0;
        if (!fixed(2, &h) || !expect(u':') || !fixed(2, &mi)) return std::nullopt;
        if (expect(u':')) {
            if (!fixed(2, &s)) return std::nullopt;
            if (expect(u'.') && !fixed(3, &milli)) return std::nullopt;
        }
        if (k != n || h > 23 || mi > 59 || s > 59) return std::nullopt;
        ms = ((h * 60LL + mi) * 60 + s) * 1000 + milli;
    }
    if (days && ms) return Value::Timestamp(*days * kMsPerDay + *ms);
    if (days) return Value::Date(*days);
    if (ms) return Value::Time(*ms);
    return std::nullopt;
}

std::string Quoted(std::u16string_view name) { return "「" + ToUtf8(name) + "」"; }
std::string Quoted(std::string_view bytes) { return "「" + ShownPath(bytes) + "」"; }

std::string DescribeText(std::u16string_view text) {
    constexpr std::size_t kShown = 40;
    if (text.size() <= kShown) return "「" + ToUtf8(text) + "」";
    std::size_t n = kShown;
    // Never half a surrogate pair at the cut.
    if (text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    return "「" + ToUtf8(text.substr(0, n)) + "…」";
}

std::string DescribeValue(const Value& v) {
    std::string s;
    switch (v.type) {
        case ValueType::kNull:
            return "NULL";
        case ValueType::kText:
            return DescribeText(v.text);
        case ValueType::kBool:
            return v.i ? "True" : "False";
        case ValueType::kInt:
            return std::to_string(v.i);
        case ValueType::kDouble:
            AppendDouble(v.d, s);
            return s;
        case ValueType::kCurrency:
            AppendCurrency(v.i, s);
            return s;
        case ValueType::kDecimal:
            AppendDecimal(v.dec, s);
            return s;
        case ValueType::kDate:
            AppendDate(v.i, s);
            return s;
        case ValueType::kTime:
            AppendTime(v.i, s);
            return s;
        case ValueType::kTimestamp:
            AppendTimestamp(v.i, s);
            return s;
        case ValueType::kBytes:
        case ValueType::kGuid: {
            constexpr std::size_t kShown = 16;
            // The limit equals the length of a GUID, so a GUID is shown in full.
            if (v.bytes.size() > kShown) {
                return "(" + std::to_string(v.bytes.size()) + " バイトのバイナリ)";
            }
            static constexpr char kHex[] = "0123456789ABCDEF";
            s = "0x";
            for (char b : v.bytes) {
                // char may be signed; without the cast a byte of 0x80 or more would give a
                // negative index into kHex.
                const auto u = static_cast<unsigned char>(b);
                s.push_back(kHex[u >> 4]);
                s.push_back(kHex[u & 0xF]);
            }
            return s;
        }
    }
    return s;
}

}  // namespace base
