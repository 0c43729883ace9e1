// Formatting and parsing cell values as text.
#include "db/internal/CellText.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>

#include "base/DateTime.h"

namespace celltext {
namespace {

QString Two(int v) { return QString::number(v).rightJustified(2, u'0'); }

QString DateText(std::int64_t days) {
    const base::CivilDate c = base::CivilFromDays(days);
    return QString::number(c.year).rightJustified(4, u'0') + u'/' + Two(c.month) + u'/' +
           Two(c.day);
}

QString TimeText(std::int64_t ms, bool exact) {
    QString t = Two(static_cast<int>(ms / 3'600'000)) + u':' +
                Two(static_cast<int>(ms / 60'000 % 60)) + u':' +
                Two(static_cast<int>(ms / 1000 % 60));
    if (exact && ms % 1000) t += u'.' + QString::number(ms % 1000).rightJustified(3, u'0');
    return t;
}

}  // namespace

QString FormatDouble(double v, int significant) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", significant, v);
    QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(u'e');
    if (e < 0) return s;
    // "1.5e-05" -> "1.5E-5", "1e+20" -> "1E20"
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    bool neg = exp.startsWith(u'-');
    if (exp.startsWith(u'+') || neg) exp = exp.mid(1);
    while (exp.size() > 1 && exp.startsWith(u'0')) exp = exp.mid(1);
    return mant + u'E' + (neg ? QStringLiteral("-") : QString()) + exp;
}

QString FormatDecimal(const base::Decimal& d) {
    unsigned __int128 m = d.mantissa;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m);
    if (d.scale) {
        while (digits.size() <= d.scale) digits.prepend(u'0');
        digits.insert(digits.size() - d.scale, u'.');
        while (digits.endsWith(u'0')) digits.chop(1);
        if (digits.endsWith(u'.')) digits.chop(1);
    }
    if (d.negative && digits != QStringLiteral("0")) digits.prepend(u'-');
    return digits;
}

QString Format(const base::Value& v, bool exact) {
    using base::ValueType;
    switch (v.type) {
        case ValueType::kNull:
            return QString();
        case ValueType::kBool:
            return v.i ? QStringLiteral("True") : QStringLiteral("False");
        case ValueType::kInt:
            return QString::number(v.i);
        case ValueType::kCurrency: {
            base::Decimal d;
            d.negative = v.i < 0;
            const auto u = static_cast<std::uint64_t>(v.i);
            d.mantissa = v.i < 0 ? std::uint64_t{0} - u : u;
            d.scale = 4;
            return FormatDecimal(d);
        }
        case ValueType::kDouble: {
            if (!exact || !std::isfinite(v.d)) return FormatDouble(v.d);
            // The shortest form that reads back as the same double.
            for (int p = 15; p < 17; ++p) {
                const QString s = FormatDouble(v.d, p);
                if (s.toDouble() == v.d) return s;
            }
            return FormatDouble(v.d, 17);
        }
        case ValueType::kDecimal:
            return FormatDecimal(v.dec);
        case ValueType::kDate:
            return DateText(v.i);
        case ValueType::kTime:
            return TimeText(v.i, exact);
        case ValueType::kTimestamp: {
            const base::DayAndTime split = base::SplitTimestamp(v.i);
            QString t = DateText(split.day);
            if (split.ms) t += u' ' + TimeText(split.ms, exact);
            return t;
        }
        case ValueType::kText:
            return QString::fromUtf16(v.text.data(), static_cast<qsizetype>(v.text.size()));
        case ValueType::kBytes:
            return QString::fromLatin1(
                QByteArray::fromRawData(v.bytes.data(), static_cast<qsizetype>(v.bytes.size()))
                    .toHex()
                    .toUpper());
        case ValueType::kGuid: {
            if (v.bytes.size() != 16) return QString();
            auto b = [&](int k) {
                return static_cast<unsigned char>(v.bytes[static_cast<size_t>(k)]);
            };
            char buf[40];
            std::snprintf(buf, sizeof buf,
                          "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                          b(3), b(2), b(1), b(0), b(5), b(4), b(7), b(6), b(8), b(9), b(10), b(11),
                          b(12), b(13), b(14), b(15));
            return QString::fromLatin1(buf);
        }
    }
    return QString();
}

bool ParseInt(const QString& text, std::int64_t& out) {
    bool ok = false;
    out = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

bool ParseDouble(const QString& text, double& out) {
    const QString t = text.trimmed();
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(t).hasMatch()) return false;
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

bool ParseDecimal(const QString& text, base::Decimal& out) {
    const QString t = text.trimmed();
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const auto m = re.match(t);
    if (!m.hasMatch()) return false;
    QString intPart = m.captured(2), frac = m.captured(3);
    if (intPart.isEmpty() && frac.isEmpty()) return false;
    while (frac.endsWith(u'0')) frac.chop(1);
    QString all = intPart + frac;
    qsizetype lead = 0;
    while (lead < all.size() - 1 && all.at(lead) == u'0') ++lead;
    if (all.size() - lead > 38 || frac.size() > 38) return false;
    unsigned __int128 mant = 0;
    for (QChar c : all) mant = mant * 10 + static_cast<unsigned>(c.unicode() - u'0');
    out.mantissa = mant;
    out.scale = static_cast<std::uint8_t>(frac.size());
    out.negative = m.captured(1) == QStringLiteral("-") && mant != 0;
    return true;
}

bool ParseBool(const QString& text, bool& out) {
    const QString t = text.trimmed().toLower();
    if (t == u"true" || t == u"t" || t == u"yes" || t == u"1") {
        out = true;
        return true;
    }
    if (t == u"false" || t == u"f" || t == u"no" || t == u"0") {
        out = false;
        return true;
    }
    return false;
}

bool ParseDate(const QString& text, std::int64_t& days) {
    static const QRegularExpression re(QStringLiteral("^(\\d{1,4})[/-](\\d{1,2})[/-](\\d{1,2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const auto day =
        base::DaysOfDate({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()});
    if (day) days = *day;
    return day.has_value();
}

bool ParseTime(const QString& text, std::int64_t& ms) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), s = m.captured(3).toInt();
    QString frac = m.captured(4);
    while (!frac.isEmpty() && frac.size() < 3) frac += u'0';
    if (h > 23 || mi > 59 || s > 59) return false;
    ms = ((h * 60LL + mi) * 60 + s) * 1000 + frac.toInt();
    return true;
}

bool ParseTimestamp(const QString& text, std::int64_t& ms) {
    const QString t = text.trimmed();
    const qsizetype sp = t.indexOf(u' ');
    std::int64_t days = 0, time = 0;
    if (sp < 0) {
        if (!ParseDate(t, days)) return false;
    } else if (!ParseDate(t.left(sp), days) || !ParseTime(t.mid(sp + 1), time)) {
        return false;
    }
    ms = days * base::kMsPerDay + time;
    return true;
}

bool ParseGuid(const QString& text, std::string& bytes16) {
    static const QRegularExpression re(
        QStringLiteral("^\\{?([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-(["
                       "0-9A-Fa-f]{12})\\}?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return false;
    const QByteArray a = QByteArray::fromHex(m.captured(1).toLatin1());
    const QByteArray b = QByteArray::fromHex(m.captured(2).toLatin1());
    const QByteArray c = QByteArray::fromHex(m.captured(3).toLatin1());
    const QByteArray rest = QByteArray::fromHex((m.captured(4) + m.captured(5)).toLatin1());
    bytes16.clear();
    for (int k = 3; k >= 0; --k) bytes16.push_back(a[k]);
    for (int k = 1; k >= 0; --k) bytes16.push_back(b[k]);
    for (int k = 1; k >= 0; --k) bytes16.push_back(c[k]);
    bytes16.append(rest.constData(), static_cast<size_t>(rest.size()));
    return true;
}

}  // namespace celltext
