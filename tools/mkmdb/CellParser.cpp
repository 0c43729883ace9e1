// CellParser: strict parsing; anything the column type cannot hold exactly as written is an error
// (a Single keeps the nearest float, as the type itself does).
#include "tools/mkmdb/CellParser.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/DateTime.h"
#include "base/TextCodec.h"
#include "base/ValueText.h"

namespace mkmdb {

namespace {

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return r;
}

// The cell as messages show text, shortened without splitting a character.
std::string Quote(std::string_view s) { return base::DescribeText(base::FromUtf8(s)); }

// For text of the wrong form. `what` is the noun put into the sentence, such as 整数; values of the
// right form but too large are reported by the callers as kOutOfRange instead.
base::Status Bad(std::string_view text, const std::string& what) {
    return base::Status(base::Code::kTypeMismatch, Quote(text) + " は" + what + "ではありません");
}

// True for one or more ASCII digits. Empty text gives false, and the callers rely on this to
// refuse a lone sign or a missing part.
bool Digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Decimal integer with an optional sign.
bool ParseInt(std::string_view s, std::int64_t* out) {
    std::string_view body = s;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
    if (!Digits(body)) return false;
    // from_chars takes a minus but no plus, so only the plus is removed. The digits were checked
    // beforehand, so a failure after this point means the number does not fit 64 bits.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads exactly `n` digits at `at`, with no sign or space allowed: at 5 with length 2,
// "2024-02-29" gives 2. `out` is written only on success.
bool Fixed(std::string_view s, std::size_t at, std::size_t n, int* out) {
    if (at + n > s.size() || !Digits(s.substr(at, n))) return false;
    *out = 0;
    for (std::size_t i = 0; i < n; ++i) *out = *out * 10 + (s[at + i] - '0');
    return true;
}

base::Result<base::Value> ParseDate(std::string_view s) {
    int y, mo, d, h = 0, mi = 0, se = 0;
    const bool shape =
        (s.size() == 10 || s.size() == 19) && Fixed(s, 0, 4, &y) && s[4] == '-' &&
        Fixed(s, 5, 2, &mo) && s[7] == '-' && Fixed(s, 8, 2, &d) &&
        (s.size() == 10 || (s[10] == ' ' && Fixed(s, 11, 2, &h) && s[13] == ':' &&
                            Fixed(s, 14, 2, &mi) && s[16] == ':' && Fixed(s, 17, 2, &se)));
    if (!shape) return Bad(s, "日付 (YYYY-MM-DD または YYYY-MM-DD HH:MM:SS)");
    const std::optional<std::int64_t> days = base::DaysOfDate({y, mo, d});
    if (!days || h > 23 || mi > 59 || se > 59) {
        return base::Status(base::Code::kOutOfRange, Quote(s) + " は存在しない日付か時刻です");
    }
    if (y < 100) {
        return base::Status(base::Code::kOutOfRange,
                            Quote(s) + " は日付の範囲 (100-01-01 から 9999-12-31) の外です");
    }
    return base::Value::Timestamp(*days * base::kMsPerDay + (h * 3600 + mi * 60 + se) * 1000LL);
}

// Works on the digits as integers, never through a double, so every amount is exact. The result
// counts ten-thousandths: "12.5" becomes 125000.
base::Result<base::Value> ParseCurrency(std::string_view s) {
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
        negative = body[0] == '-';
        body.remove_prefix(1);
    }
    const auto dot = body.find('.');
    std::string_view whole = body.substr(0, dot);
    std::string_view frac =
        dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);
    // Digits are needed before the point and, if there is a point, after it too: ".5" and "12."
    // are both refused.
    if (!Digits(whole) || (dot != std::string_view::npos && !Digits(frac))) {
        return Bad(s, "通貨 (小数点以下 4 桁までの数)");
    }
    // More than four decimals are refused even if the extra ones are zeros, so nothing is ever
    // rounded or dropped.
    if (frac.size() > 4) {
        return base::Status(base::Code::kNotRepresentable,
                            Quote(s) + " は小数点以下が 4 桁を超えています (通貨は 4 桁まで)");
    }
    unsigned __int128 v = 0;
    for (char c : whole) {
        v = v * 10 + static_cast<unsigned>(c - '0');
        // Stops a long run of digits before it can overflow 128 bits. The value is then already
        // above 2^64, and the four digits added below only raise it, so the limit test still
        // refuses it.
        if (v > (static_cast<unsigned __int128>(1) << 64)) break;
    }
    // Missing decimals count as zero: for "12.5" the steps are 125, 1250, 12500 and 125000.
    for (std::size_t i = 0; i < 4; ++i)
        v = v * 10 + (i < frac.size() ? static_cast<unsigned>(frac[i] - '0') : 0);
    // The negative side reaches one further, as in any 64-bit two's complement integer:
    // -922337203685477.5808 is accepted, the same amount without the minus is not.
    const unsigned __int128 limit =
        static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) +
        (negative ? 1 : 0);
    if (v > limit) {
        return base::Status(base::Code::kOutOfRange, Quote(s) + " は通貨の範囲を超えています");
    }
    // Negated in 128 bits, because the magnitude 2^63 of the lowest amount does not fit a positive
    // 64-bit integer.
    const auto scaled = negative ? static_cast<std::int64_t>(-static_cast<__int128>(v))
                                 : static_cast<std::int64_t>(v);
    return base::Value::Currency(scaled);
}

base::Result<base::Value> ParseFloat(std::string_view s, bool single) {
    std::string_view body = s;
    // from_chars does not accept a leading plus.
    if (!body.empty() && body[0] == '+') body.remove_prefix(1);
    double d = 0;
    auto r = std::from_chars(body.data(), body.data() + body.size(), d);
    // from_chars would also read "inf" and "nan", so the first character after a minus must be a
    // digit or a point.
    const std::size_t lead = !body.empty() && body[0] == '-' ? 1 : 0;
    const bool text_ok =
        body.size() > lead &&
        (std::isdigit(static_cast<unsigned char>(body[lead])) || body[lead] == '.');
    // The parse must reach the end of the text, so "1.5x" is no number. A result out of range
    // passes here, since its form is right, and gets its own message below.
    if (!text_ok || r.ptr != body.data() + body.size() ||
        (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)) {
        return Bad(s, "数値");
    }
    // For a Single the size is tested while the value is still a double; 1e39 is a valid double
    // but has no finite float.
    if (r.ec == std::errc::result_out_of_range || !std::isfinite(d) ||
        (single && std::fabs(d) > std::numeric_limits<float>::max())) {
        return base::Status(
            base::Code::kOutOfRange,
            Quote(s) + " は " + (single ? "SINGLE" : "DOUBLE") + " の範囲を超えています");
    }
    // Going through float gives the value the column will hold: 0.1 in a Single becomes about
    // 0.100000001490116.
    return base::Value::Double(single ? static_cast<double>(static_cast<float>(d)) : d);
}

}  // namespace

// Spells a type as ParseColumnHeader accepts it, so messages show the user the same words as the
// headings; TEXT carries its length.
std::string TypeName(const ColumnSpec& spec) {
    switch (spec.type) {
        case JetType::kLong:
            return "LONG";
        case JetType::kInteger:
            return "INTEGER";
        case JetType::kByte:
            return "BYTE";
        case JetType::kText:
            return "TEXT(" + std::to_string(spec.size) + ")";
        case JetType::kMemo:
            return "MEMO";
        case JetType::kDouble:
            return "DOUBLE";
        case JetType::kSingle:
            return "SINGLE";
        case JetType::kCurrency:
            return "CURRENCY";
        case JetType::kDateTime:
            return "DATETIME";
        case JetType::kBoolean:
            return "YESNO";
        default:
            return "?";
    }
}

base::Result<ColumnSpec> ParseColumnHeader(std::string_view cell) {
    // The last colon separates name and type, so a column name may contain colons itself:
    // "a:b:LONG" is the column "a:b".
    const auto colon = cell.rfind(':');
    if (colon == std::string_view::npos) {
        return base::Status(base::Code::kSyntax,
                            "見出し " + Quote(cell) + " は \"列名:型\" の形ではありません");
    }
    ColumnSpec spec;
    spec.name = base::FromUtf8(cell.substr(0, colon));
    const std::string type = Upper(cell.substr(colon + 1));
    static const struct {
        const char* name;
        JetType type;
    } kTypes[] = {{"LONG", JetType::kLong},         {"INTEGER", JetType::kInteger},
                  {"BYTE", JetType::kByte},         {"MEMO", JetType::kMemo},
                  {"DOUBLE", JetType::kDouble},     {"SINGLE", JetType::kSingle},
                  {"CURRENCY", JetType::kCurrency}, {"DATETIME", JetType::kDateTime},
                  {"YESNO", JetType::kBoolean}};
    for (const auto& t : kTypes) {
        if (type == t.name) {
            spec.type = t.type;
            return spec;
        }
    }
    // More than six characters means that something stands between the brackets; "TEXT()"
    // therefore falls through to the unknown type error. The type is already in upper case, so
    // "text(30)" matches too.
    if (type.size() > 6 && type.compare(0, 5, "TEXT(") == 0 && type.back() == ')') {
        std::int64_t n = 0;
        // Five characters go before the length and one after it: "TEXT(30)" has 8, which leaves 2
        // from position 5, "30".
        const std::string_view digits = std::string_view(type).substr(5, type.size() - 6);
        // Digits comes first because ParseInt alone would let a sign through, as in "TEXT(+5)".
        if (Digits(digits) && ParseInt(digits, &n) && n >= 1 && n <= 255) {
            spec.type = JetType::kText;
            spec.size = static_cast<int>(n);
            return spec;
        }
        return base::Status(base::Code::kOutOfRange,
                            "見出し " + Quote(cell) + " の TEXT の長さは 1 から 255 です");
    }
    return base::Status(base::Code::kSyntax,
                        "見出し " + Quote(cell) +
                            " の型が分かりません (LONG, INTEGER, BYTE, TEXT(n), MEMO, DOUBLE, "
                            "SINGLE, CURRENCY, DATETIME, YESNO)");
}

// Turns one CSV cell into a value of the column's type. `quoted` tells whether the cell stood in
// quotes, which is all that separates an empty text from NULL.
base::Result<base::Value> ParseCell(const ColumnSpec& spec, std::string_view text, bool quoted) {
    // A quoted empty cell goes on to the switch: it is an empty string for TEXT and MEMO, and an
    // error for the other types, whose parsers refuse empty text.
    if (text.empty() && !quoted) {
        if (spec.type == JetType::kBoolean) {
            return base::Status(base::Code::kTypeMismatch, "YESNO の列は空 (NULL) にできません");
        }
        return base::Value::Null();
    }
    switch (spec.type) {
        case JetType::kText:
        case JetType::kMemo:
            return base::Value::Text(base::FromUtf8(text));
        case JetType::kLong:
        case JetType::kInteger:
        case JetType::kByte: {
            std::int64_t v = 0;
            if (!ParseInt(text, &v)) {
                // ParseInt fails both for text that is no integer and for one beyond 64 bits.
                // Looking at the digits again tells them apart, so a 30-digit number is reported
                // as out of range and "12a" as no integer.
                std::string_view body = text;
                if (!body.empty() && (body[0] == '-' || body[0] == '+')) body.remove_prefix(1);
                if (Digits(body)) {
                    return base::Status(
                        base::Code::kOutOfRange,
                        Quote(text) + " は " + TypeName(spec) + " の範囲を超えています");
                }
                return Bad(text, "整数");
            }
            // The starting limits are those of BYTE; INTEGER and LONG replace them.
            std::int64_t lo = 0, hi = 255;
            if (spec.type == JetType::kInteger) lo = -32768, hi = 32767;
            if (spec.type == JetType::kLong) lo = INT32_MIN, hi = INT32_MAX;
            if (v < lo || v > hi) {
                return base::Status(base::Code::kOutOfRange, Quote(text) + " は " + TypeName(spec) +
                                                                 " の範囲 (" + std::to_string(lo) +
                                                                 " から " + std::to_string(hi) +
                                                                 ") を超えています");
            }
            return base::Value::Int(v);
        }
        case JetType::kDouble:
            return ParseFloat(text, false);
        case JetType::kSingle:
            return ParseFloat(text, true);
        case JetType::kCurrency:
            return ParseCurrency(text);
        case JetType::kDateTime:
            return ParseDate(text);
        case JetType::kBoolean: {
            // Upper case is used for the comparison only; the message below shows the cell as it
            // was written.
            const std::string u = Upper(text);
            if (u == "1" || u == "TRUE" || u == "YES") return base::Value::Bool(true);
            if (u == "0" || u == "FALSE" || u == "NO") return base::Value::Bool(false);
            return Bad(text, "YESNO の値 (1/0, true/false, yes/no)");
        }
        default:
            // Reached only by a spec with a type outside those ParseColumnHeader gives, hence an
            // internal error and not one about the cell.
            return base::Status(base::Code::kInternal, "未知の型です");
    }
}

}  // namespace mkmdb
