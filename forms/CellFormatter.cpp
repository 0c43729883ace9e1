// Display and parsing of cell values.
#include "forms/CellFormatter.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "db/Exception.h"
#include "jet/base/DateTime.h"

namespace {

using provider::DataType;

// Turns cell values into text and typed text back into values. On the way out, Display answers
// memo and binary columns with a placeholder and passes the rest to EditText, which picks a text
// helper by the value's own type tag. On the way in, Parse chooses by the column's type and, for
// everything but text columns, first narrows full-width characters. Input that does not fit leaves
// by an exception, mostly through Bad or OutOfRange. Apart from constant patterns no state is kept
// between calls, so they may come in any order.
QString TwoDigits(std::int64_t v) { return QString::number(v).rightJustified(2, u'0'); }

QString DateText(std::int64_t days) {
    const jet::CivilDate d = jet::CivilFromDays(days);
    return QString::number(d.year).rightJustified(4, u'0') + u'/' + TwoDigits(d.month) + u'/' +
           TwoDigits(d.day);
}

// Whole-number division drops the milliseconds rather than rounding: 09:05:03.999 shows as
// 09:05:03. The caller passes a count that is not negative; TimestampText makes sure of that for
// its remainder.
QString TimeText(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    return TwoDigits(s / 3600) + u':' + TwoDigits(s / 60 % 60) + u':' + TwoDigits(s % 60);
}

QString TimestampText(std::int64_t ms) {
    std::int64_t days = ms / jet::kMsPerDay;
    std::int64_t rest = ms % jet::kMsPerDay;
    // Division truncates toward zero, so a moment before day 0 leaves a negative remainder.
    // Borrowing a day repairs it: -1 ms gives day 0, rest -1, and becomes day -1, rest kMsPerDay -
    // 1, which reads 23:59:59.
    if (rest < 0) {
        rest += jet::kMsPerDay;
        --days;
    }
    // Midnight shows the date alone, as the locale's short form does.
    return rest == 0 ? DateText(days) : DateText(days) + u' ' + TimeText(rest);
}

// Fifteen significant digits, plain notation unless the exponent is large or small, and an
// exponent written as E followed by its signed digits ("1E20", "1E-5").
QString DoubleText(double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // At 15 digits 0.1 prints as 0.1, without the binary noise of the last places. Qt writes
    // exponents as "e-05", so the steps below split at the e, take off the sign and strip leading
    // zeros: "1e-05" becomes "1", "05", then "1E-5".
    QString s = QString::number(v, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0) return s;
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    const bool negative = exp.startsWith(u'-');
    if (exp.startsWith(u'+') || negative) exp.remove(0, 1);
    while (exp.size() > 1 && exp.startsWith(u'0')) exp.remove(0, 1);
    return mant + u'E' + (negative ? QStringLiteral("-") : QString()) + exp;
}

// Writes mantissa / 10^scale exactly, by moving digits instead of dividing in floating point.
// Currency and decimal values share it.
QString ScaledText(unsigned __int128 mantissa, int scale, bool negative) {
    QString digits;
    // Runs at least once, so a zero mantissa still yields the digit "0".
    do {
        digits.prepend(QChar(u'0' + static_cast<int>(mantissa % 10)));
        mantissa /= 10;
    } while (mantissa != 0);
    while (digits.size() <= scale) digits.prepend(u'0');
    // The padding above made the digits longer than the scale, so the whole part has at least one:
    // 5 at scale 2 becomes "005", then "0" and "05", giving "0.05". Trailing zeros of the fraction
    // go next, so 12345000 at scale 4 reads 1234.5.
    QString whole = digits.left(digits.size() - scale);
    QString frac = digits.right(scale);
    while (frac.endsWith(u'0')) frac.chop(1);
    QString s = frac.isEmpty() ? whole : whole + u'.' + frac;
    // Zero never carries a sign, whatever the flag says.
    if (negative && s != QStringLiteral("0")) s.prepend(u'-');
    return s;
}

QString GuidText(const std::string& b) {
    if (b.size() != 16) return QString();
    // The first three groups are stored low byte first and are turned round for display; the last
    // eight bytes keep their order. Stored bytes 33 22 11 00 print as 00112233.
    static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    QString s = QStringLiteral("{");
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += u'-';
        // The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
        // signed.
        s += QString::number(static_cast<unsigned char>(b[static_cast<size_t>(kOrder[i])]), 16)
                 .rightJustified(2, u'0')
                 .toUpper();
    }
    return s + u'}';
}

bool IsMemo(DataType t) { return t == DataType::kMemo; }
bool IsBinary(DataType t) { return t == DataType::kBinary || t == DataType::kLongBinary; }

// Full-width ASCII forms (as a Japanese input method types them) to ASCII, blanks trimmed.
QString Narrow(const QString& text) {
    QString s = text;
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        // The full-width block runs parallel to ASCII at a fixed distance: U+FF11 less 0xFEE0 is
        // U+0031, the digit 1.
        if (u >= 0xFF01 && u <= 0xFF5E) c = QChar(static_cast<char16_t>(u - 0xFEE0));
        // The ideographic space lies outside that block. It must become a plain space because
        // Parse splits timestamps on that character.
        if (u == 0x3000) c = QChar(u' ');
    }
    return s.trimmed();
}

[[noreturn]] void Bad(const QString& text, const DBGridSource::Column& column,
                      const QString& what) {
    // One arg call fills all the markers in a single pass, so a "%2" inside the typed text is not
    // itself replaced.
    throw Exception(QStringLiteral("'%1' はフィールド '%2' の%3として正しくありません")
                        .arg(text, column.name, what));
}

[[noreturn]] void OutOfRange(const QString& text, const DBGridSource::Column& column) {
    throw Exception(
        QStringLiteral("'%1' はフィールド '%2' の範囲外の値です").arg(text, column.name));
}

jet::Value ParseInteger(const QString& raw, const QString& s, const DBGridSource::Column& c) {
    static const QRegularExpression kInt(QStringLiteral("^[+-]?[0-9]+$"));
    // Testing the form first lets a failed conversion below mean only one thing: the number is too
    // large for 64 bits.
    if (!kInt.match(s).hasMatch()) Bad(raw, c, QStringLiteral("整数値"));
    bool ok = false;
    const qlonglong v = s.toLongLong(&ok);
    if (!ok) OutOfRange(raw, c);
    qlonglong lo = std::numeric_limits<qlonglong>::min(),
              hi = std::numeric_limits<qlonglong>::max();
    // The 64-bit type stays with the full range set above, which toLongLong has already enforced.
    switch (c.type) {
        case DataType::kUInt8:
            lo = 0;
            hi = 255;
            break;
        case DataType::kInt16:
            lo = -32768;
            hi = 32767;
            break;
        case DataType::kInt32:
            lo = std::numeric_limits<std::int32_t>::min();
            hi = std::numeric_limits<std::int32_t>::max();
            break;
        default:
            break;
    }
    if (v < lo || v > hi) OutOfRange(raw, c);
    return jet::Value::Int(v);
}

double ParseReal(const QString& raw, const QString& s, const DBGridSource::Column& c) {
    static const QRegularExpression kReal(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    // The pattern keeps out forms such as "1,000" or "nan". A well-formed but huge number such as
    // 1e400 passes it and is caught by the check after the conversion.
    if (!kReal.match(s).hasMatch()) Bad(raw, c, QStringLiteral("数値"));
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || !std::isfinite(v)) OutOfRange(raw, c);
    return v;
}

// "yyyy/mm/dd" (also with - or . between, and one-digit months and days); false if it is none.
bool ParseDate(const QString& s, std::int64_t& days) {
    static const QRegularExpression kDate(
        QStringLiteral("^([0-9]{1,4})[/.-]([0-9]{1,2})[/.-]([0-9]{1,2})$"));
    const auto m = kDate.match(s);
    if (!m.hasMatch()) return false;
    const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
    // The year is taken literally, so "24/3/5" is the year 24. The day has no upper limit here;
    // the round trip below supplies it.
    if (y < 1 || mo < 1 || mo > 12 || d < 1) return false;
    days = jet::DaysFromCivil({y, mo, d});
    // A day past the end of its month cannot come back unchanged, so 2023/2/29 fails the
    // comparison. Note that days has been written even when the result is false.
    const jet::CivilDate back = jet::CivilFromDays(days);
    return back.year == y && back.month == mo && back.day == d;
}

// "h:mm" or "h:mm:ss"; false if it is none.
bool ParseTime(const QString& s, std::int64_t& ms) {
    static const QRegularExpression kTime(
        QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));
    const auto m = kTime.match(s);
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
    const int sec = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    if (h > 23 || mi > 59 || sec > 59) return false;
    // 7:08 gives (7 * 60 + 8) * 60 * 1000 = 25680000.
    ms = ((h * 60LL + mi) * 60 + sec) * 1000;
    return true;
}

}  // namespace

QString CellFormatter::Display(const jet::Value& v, DataType type) {
    // The column type decides before the value is looked at, so a long memo is never written into
    // the cell. Mixed case marks NULL, capitals mark content.
    if (IsMemo(type)) return v.is_null() ? QStringLiteral("(Memo)") : QStringLiteral("(MEMO)");
    if (IsBinary(type)) return v.is_null() ? QStringLiteral("(Blob)") : QStringLiteral("(BLOB)");
    return EditText(v, type);
}

QString CellFormatter::EditText(const jet::Value& v, DataType) {
    using jet::ValueType;
    switch (v.type) {
        case ValueType::kNull:
            return QString();
        case ValueType::kBool:
            return v.i ? QStringLiteral("True") : QStringLiteral("False");
        case ValueType::kInt:
            return QString::number(v.i);
        case ValueType::kDouble:
            return DoubleText(v.d);
        case ValueType::kCurrency: {
            const bool neg = v.i < 0;
            // The lowest 64-bit value has no positive counterpart, so one is added before negating
            // and again afterwards in 128 bits. For -1 this gives 0 + 1 = 1, shown at scale 4 as
            // -0.0001.
            const unsigned __int128 mag = neg ? static_cast<unsigned __int128>(-(v.i + 1)) + 1
                                              : static_cast<unsigned __int128>(v.i);
            return ScaledText(mag, 4, neg);
        }
        case ValueType::kDecimal:
            return ScaledText(v.dec.mantissa, v.dec.scale, v.dec.negative);
        case ValueType::kDate:
            return DateText(v.i);
        case ValueType::kTime:
            return TimeText(v.i);
        case ValueType::kTimestamp:
            return TimestampText(v.i);
        case ValueType::kText:
            return QString::fromStdU16String(v.text);
        case ValueType::kBytes:
            return QStringLiteral("(BLOB)");
        case ValueType::kGuid:
            return GuidText(v.bytes);
    }
    return QString();
}

bool CellFormatter::EditableInCell(DataType type) {
    return !IsMemo(type) && !IsBinary(type) && type != DataType::kGuid;
}

jet::Value CellFormatter::Parse(const QString& text, const DBGridSource::Column& c) {
    // Text columns keep blanks and full-width characters as typed, so a single space is a value
    // here, while in the other types it is NULL.
    if (c.type == DataType::kText) {
        return text.isEmpty() ? jet::Value::Null() : jet::Value::Text(text.toStdU16String());
    }
    const QString s = Narrow(text);
    if (s.isEmpty()) return jet::Value::Null();
    switch (c.type) {
        case DataType::kBoolean: {
            const QString l = s.toLower();
            if (l == u"true" || l == u"t" || l == u"1" || l == u"yes" || l == u"y")
                return jet::Value::Bool(true);
            if (l == u"false" || l == u"f" || l == u"0" || l == u"no" || l == u"n")
                return jet::Value::Bool(false);
            // Bad does not return, so control cannot run on into the integer cases.
            Bad(text, c, QStringLiteral("論理値"));
        }
        case DataType::kUInt8:
        case DataType::kInt16:
        case DataType::kInt32:
        case DataType::kInt64:
            return ParseInteger(text, s, c);
        case DataType::kSingle: {
            const double v = ParseReal(text, s, c);
            // The limit is tested before the cast, since converting a double beyond float's range
            // is undefined. The cast then gives the value the precision a single can hold.
            if (std::fabs(v) > std::numeric_limits<float>::max()) OutOfRange(text, c);
            return jet::Value::Double(static_cast<double>(static_cast<float>(v)));
        }
        case DataType::kDouble:
            return jet::Value::Double(ParseReal(text, s, c));
        case DataType::kCurrency: {
            const double v = ParseReal(text, s, c);
            // Currency counts ten-thousandths: 12.3456 becomes 123456. Rounding absorbs the small
            // error of the multiplication, and the limit below stays under 2^63 so that the cast
            // cannot overflow.
            const double scaled = std::round(v * 10000.0);
            if (std::fabs(scaled) >= 9.2e18) OutOfRange(text, c);
            return jet::Value::Currency(static_cast<std::int64_t>(scaled));
        }
        case DataType::kDecimal: {
            // Decimals are built from the digits themselves, without passing through double.
            // Either side of the point may be empty, but not both, and exponents are not accepted.
            static const QRegularExpression kDec(
                QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
            const auto m = kDec.match(s);
            if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
                Bad(text, c, QStringLiteral("数値"));
            // Zeros beyond the column's scale carry no value and are dropped: at scale 2 "1.2300"
            // is taken as 1.23, while "1.234" is refused, not rounded.
            QString frac = m.captured(3);
            while (frac.size() > c.scale && frac.endsWith(u'0')) frac.chop(1);
            const QString digits = m.captured(2) + frac;
            if (frac.size() > c.scale || digits.size() > 38) OutOfRange(text, c);
            jet::Decimal d;
            for (QChar ch : digits)
                d.mantissa = d.mantissa * 10 + static_cast<unsigned>(ch.unicode() - u'0');
            // Fills up to the column's scale: "-1.5" at scale 2 gives 15, then 150.
            for (int i = static_cast<int>(frac.size()); i < c.scale; ++i) d.mantissa *= 10;
            d.scale = c.scale;
            d.negative = m.captured(1) == u"-" && d.mantissa != 0;
            return jet::Value::Dec(d);
        }
        case DataType::kDate: {
            std::int64_t days = 0;
            if (!ParseDate(s, days)) Bad(text, c, QStringLiteral("日付"));
            return jet::Value::Date(days);
        }
        case DataType::kTime: {
            std::int64_t ms = 0;
            if (!ParseTime(s, ms)) Bad(text, c, QStringLiteral("時刻"));
            return jet::Value::Time(ms);
        }
        case DataType::kTimestamp: {
            // The text is trimmed and not empty, so there is at least one part. A date alone means
            // midnight, matching what TimestampText shows.
            const QStringList parts = s.split(u' ', Qt::SkipEmptyParts);
            std::int64_t days = 0, ms = 0;
            if (parts.size() > 2 || !ParseDate(parts[0], days) ||
                (parts.size() == 2 && !ParseTime(parts[1], ms)))
                Bad(text, c, QStringLiteral("日時"));
            return jet::Value::Timestamp(days * jet::kMsPerDay + ms);
        }
        default:
            break;
    }
    // Reached by the types without a case above, such as memo; blank text has already returned
    // NULL.
    throw Exception(QStringLiteral("フィールド '%1' はセルで編集できません").arg(c.name));
}
