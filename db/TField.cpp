// Fields: reading and writing the current record's values, text forms, the class per column type.
#include "db/TField.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <limits>

#include "base/DateTime.h"
#include "db/EDatabaseError.h"
#include "db/TDataSet.h"
#include "db/internal/CellText.h"

using base::ValueType;
using provider::DataType;

namespace {
// Gives each result column a typed way to read and write the dataset's current record. A field
// stores only the column's description: reads fetch the value from the dataset and convert it, and
// writes build a base::Value that passes through SetData into the dataset. CreateForColumn picks
// the subclass, and subclasses differ mainly in how they parse text, format it and limit integers.
// Text that does not parse and integers outside the limits end in an EDatabaseError naming the
// column.
QString Q(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

// Keeps a plain pointer to the dataset, which must outlive the field because each read and write
// goes through it.
TField::TField(TDataSet* dataSet, int index, const provider::ColumnInfo& column, TFieldType type)
    : data_set_(dataSet),
      index_(index),
      name_(Q(column.name)),
      type_(type),
      size_(static_cast<int>(column.size)),
      read_only_(column.read_only),
      required_(!column.nullable) {}

TField::~TField() = default;

std::unique_ptr<TField> TField::CreateForColumn(TDataSet* d, int i, const provider::ColumnInfo& c) {
    switch (c.type) {
        case DataType::kBoolean:
            return std::make_unique<TBooleanField>(d, i, c);
        case DataType::kUInt8:
            return std::make_unique<TByteField>(d, i, c);
        case DataType::kInt16:
            return std::make_unique<TSmallintField>(d, i, c);
        case DataType::kInt32:
            // A read-only 32-bit column is taken to be an autoincrement one; read-only columns of
            // other types keep their ordinary class and are guarded by SetData alone.
            if (c.read_only) return std::make_unique<TAutoIncField>(d, i, c);
            return std::make_unique<TIntegerField>(d, i, c);
        case DataType::kInt64:
            return std::make_unique<TLargeintField>(d, i, c);
        case DataType::kSingle:
            return std::make_unique<TSingleField>(d, i, c);
        case DataType::kDouble:
            return std::make_unique<TFloatField>(d, i, c);
        case DataType::kCurrency:
            return std::make_unique<TCurrencyField>(d, i, c);
        case DataType::kDecimal:
            return std::make_unique<TBCDField>(d, i, c);
        case DataType::kDate:
            return std::make_unique<TDateField>(d, i, c);
        case DataType::kTime:
            return std::make_unique<TTimeField>(d, i, c);
        case DataType::kTimestamp:
            return std::make_unique<TDateTimeField>(d, i, c);
        case DataType::kText:
            return std::make_unique<TWideStringField>(d, i, c);
        case DataType::kMemo:
            return std::make_unique<TWideMemoField>(d, i, c);
        case DataType::kBinary:
            return std::make_unique<TBytesField>(d, i, c);
        case DataType::kLongBinary:
            return std::make_unique<TBlobField>(d, i, c);
        case DataType::kGuid:
            return std::make_unique<TGuidField>(d, i, c);
    }
    // A type that no case names is treated as text.
    return std::make_unique<TWideStringField>(d, i, c);
}

const base::Value& TField::Data() const { return data_set_->FieldData(index_); }

// Every setter ends here, so this one check protects read-only columns, and Clear is refused as
// well. It does not look at the value's type or range; callers must have done that.
void TField::SetData(const base::Value& value) {
    if (read_only_) {
        throw EDatabaseError(QStringLiteral("列「%1」は変更できません").arg(name_));
    }
    data_set_->SetFieldData(index_, value);
}

QString TField::TextOf(const base::Value& value, bool display) const {
    return celltext::Format(value, !display);
}

// Only a truly empty text becomes NULL; a single space stays text, whereas the number and date
// parsers trim first.
base::Value TField::ParseText(const QString& text) const {
    if (text.isEmpty()) return base::Value::Null();
    return base::Value::Text(text.toStdU16String());
}

void TField::BadText(const QString& text, const QString& expected) const {
    throw EDatabaseError(QStringLiteral("「%1」は列「%2」の有効な値ではありません: %3が必要です")
                             .arg(text, name_, expected));
}

namespace {
// What each kind of field takes, as its refusal of a text says it.
QString Integer() { return QStringLiteral("整数"); }
QString Number() { return QStringLiteral("数値"); }
QString Boolean() { return QStringLiteral("True または False の値"); }
}  // namespace

// No limit by default; TIntegerField supplies the real check.
void TField::CheckRange(qint64) const {}

// Reads the wide value first and refuses to narrow it when it does not fit: 3000000000 raises an
// error instead of wrapping to a negative number.
int TField::AsInteger() const {
    const qint64 v = AsLargeInt();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        throw EDatabaseError(QStringLiteral("列「%1」の値 %2 は整数の範囲 %3 ～ %4 の外です")
                                 .arg(name_)
                                 .arg(v)
                                 .arg(std::numeric_limits<int>::min())
                                 .arg(std::numeric_limits<int>::max()));
    }
    return static_cast<int>(v);
}

qint64 TField::AsLargeInt() const {
    const base::Value& v = Data();
    switch (v.type) {
        case ValueType::kNull:
            return 0;
        case ValueType::kBool:
        case ValueType::kInt:
        case ValueType::kDate:
        case ValueType::kTime:
        case ValueType::kTimestamp:
            return v.i;
        case ValueType::kCurrency:
            return static_cast<qint64>(std::llround(v.i / 10000.0));
        case ValueType::kDouble:
            return static_cast<qint64>(std::llround(v.d));
        default:
            break;
    }
    std::int64_t n = 0;
    if (!celltext::ParseInt(AsString(), n)) BadText(AsString(), Integer());
    return n;
}

double TField::AsFloat() const {
    const base::Value& v = Data();
    switch (v.type) {
        case ValueType::kNull:
            return 0;
        case ValueType::kDouble:
            return v.d;
        case ValueType::kCurrency:
            return static_cast<double>(v.i) / 10000.0;
        case ValueType::kBool:
        case ValueType::kInt:
            return static_cast<double>(v.i);
        default:
            break;
    }
    double d = 0;
    if (!celltext::ParseDouble(celltext::Format(v, true), d)) BadText(AsString(), Number());
    return d;
}

bool TField::AsBoolean() const {
    const base::Value& v = Data();
    switch (v.type) {
        case ValueType::kNull:
            return false;
        case ValueType::kBool:
        case ValueType::kInt:
            return v.i != 0;
        case ValueType::kDouble:
            return v.d != 0;
        default:
            break;
    }
    bool b = false;
    if (!celltext::ParseBool(AsString(), b)) BadText(AsString(), Boolean());
    return b;
}

// Chooses by the field's type, not by the value it holds now, so the new value gets a kind that
// suits the column.
void TField::SetAsLargeInt(qint64 value) {
    switch (type_) {
        case ftBoolean:
            SetData(base::Value::Bool(value != 0));
            return;
        case ftSingle:
        case ftFloat:
        case ftCurrency:
            // Currency fields receive a double here, while their values can also be kCurrency; the
            // readers accept both.
            SetData(base::Value::Double(static_cast<double>(value)));
            return;
        case ftWideString:
            SetData(base::Value::Text(QString::number(value).toStdU16String()));
            return;
        case ftByte:
        case ftSmallint:
        case ftInteger:
        case ftAutoInc:
        case ftLargeint:
            // Needed because SetData does not check ranges: 300 for a byte field raises here and
            // leaves the record unchanged.
            CheckRange(value);
            SetData(base::Value::Int(value));
            return;
        default:
            // Other types, such as decimals, take the digits through their own ParseText, which
            // raises an error if they do not fit.
            SetText(QString::number(value));
            return;
    }
}

void TField::SetAsFloat(double value) {
    switch (type_) {
        case ftSingle:
        case ftFloat:
        case ftCurrency:
            SetData(base::Value::Double(value));
            return;
        default:
            SetText(celltext::FormatDouble(value, 17));
            return;
    }
}

void TField::SetAsBoolean(bool value) {
    if (type_ == ftBoolean) {
        SetData(base::Value::Bool(value));
    } else {
        // A text field stores the word itself; other fields take it only if their parser does.
        SetText(value ? QStringLiteral("True") : QStringLiteral("False"));
    }
}

// Chooses by the variant's type, then leaves the fit to the column to the typed setters or the
// parser. A null or invalid variant clears the field, still subject to the read-only check.
void TField::SetValue(const QVariant& value) {
    if (value.isNull() || !value.isValid()) {
        Clear();
        return;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            SetAsBoolean(value.toBool());
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
            SetAsLargeInt(value.toLongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            SetAsFloat(value.toDouble());
            return;
        case QMetaType::QDate: {
            const QDate d = value.toDate();
            const std::int64_t days = base::DaysFromCivil({d.year(), d.month(), d.day()});
            // A plain date given to a timestamp column becomes midnight of that day, since the two
            // kinds count in different units: days and milliseconds.
            SetData(type_ == ftDateTime ? base::Value::Timestamp(days * base::kMsPerDay)
                                        : base::Value::Date(days));
            return;
        }
        case QMetaType::QTime:
            SetData(base::Value::Time(value.toTime().msecsSinceStartOfDay()));
            return;
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            const QDate d = dt.date();
            const std::int64_t days = base::DaysFromCivil({d.year(), d.month(), d.day()});
            // Takes the date and clock time as they stand in the variant, with no time zone
            // conversion.
            SetData(
                base::Value::Timestamp(days * base::kMsPerDay + dt.time().msecsSinceStartOfDay()));
            return;
        }
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            // The length is passed explicitly so that zero bytes inside the data do not cut it
            // short.
            SetData(base::Value::Bytes(std::string(b.constData(), static_cast<size_t>(b.size()))));
            return;
        }
        default:
            SetText(value.toString());
            return;
    }
}

QVariant TField::ToVariant(const base::Value& v) {
    switch (v.type) {
        case ValueType::kNull:
            return QVariant();
        case ValueType::kBool:
            return QVariant(v.i != 0);
        case ValueType::kInt:
            return QVariant(static_cast<qlonglong>(v.i));
        case ValueType::kDouble:
            return QVariant(v.d);
        case ValueType::kCurrency:
            return QVariant(static_cast<double>(v.i) / 10000.0);
        case ValueType::kDecimal:
            return QVariant(celltext::FormatDecimal(v.dec));
        case ValueType::kDate: {
            const base::CivilDate c = base::CivilFromDays(v.i);
            return QVariant(QDate(c.year, c.month, c.day));
        }
        case ValueType::kTime:
            return QVariant(QTime::fromMSecsSinceStartOfDay(static_cast<int>(v.i)));
        case ValueType::kTimestamp: {
            const base::DayAndTime split = base::SplitTimestamp(v.i);
            const base::CivilDate c = base::CivilFromDays(split.day);
            return QVariant(QDateTime(QDate(c.year, c.month, c.day),
                                      QTime::fromMSecsSinceStartOfDay(static_cast<int>(split.ms)),
                                      Qt::UTC));
        }
        case ValueType::kText:
            return QVariant(celltext::Format(v, true));
        case ValueType::kBytes:
        case ValueType::kGuid:
            return QVariant(QByteArray(v.bytes.data(), static_cast<qsizetype>(v.bytes.size())));
    }
    return QVariant();
}

// ---- subclasses ----

int TWideStringField::DisplayWidth() const { return Size() > 0 && Size() < 80 ? Size() : 20; }

QString TGuidField::TextOf(const base::Value& value, bool) const {
    return celltext::Format(value, true);
}

base::Value TGuidField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    std::string b;
    if (!celltext::ParseGuid(text, b))
        BadText(text, QStringLiteral("{8-4-4-4-12 桁の 16 進数} の形の GUID"));
    return base::Value::Guid(std::move(b));
}

base::Value TIntegerField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    std::int64_t n = 0;
    if (!celltext::ParseInt(text, n)) BadText(text, Integer());
    CheckRange(n);
    return base::Value::Int(n);
}

// Both limits are allowed: 255 fits a byte field, 256 does not. Typed text and SetAsLargeInt both
// come through here.
void TIntegerField::CheckRange(qint64 value) const {
    if (value < MinValue() || value > MaxValue()) {
        throw EDatabaseError(QStringLiteral("列「%1」の値 %2 は範囲 %3 ～ %4 の外です")
                                 .arg(FieldName())
                                 .arg(value)
                                 .arg(MinValue())
                                 .arg(MaxValue()));
    }
}

base::Value TFloatField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    double d = 0;
    if (!celltext::ParseDouble(text, d)) BadText(text, Number());
    return base::Value::Double(d);
}

QString TSingleField::TextOf(const base::Value& value, bool display) const {
    if (value.type == ValueType::kDouble) return celltext::FormatDouble(value.d, 7);
    return TFloatField::TextOf(value, display);
}

base::Value TSingleField::ParseText(const QString& text) const {
    base::Value v = TFloatField::ParseText(text);
    if (v.type == ValueType::kDouble) {
        if (std::fabs(v.d) > std::numeric_limits<float>::max())
            BadText(text, QStringLiteral("単精度の範囲 (絶対値 3.4E+38 まで) の数値"));
        v.d = static_cast<double>(static_cast<float>(v.d));
    }
    return v;
}

base::Value TBCDField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    base::Decimal d;
    if (!celltext::ParseDecimal(text, d)) BadText(text, Number());
    return base::Value::Dec(d);
}

base::Value TBooleanField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    bool b = false;
    if (!celltext::ParseBool(text, b)) BadText(text, Boolean());
    return base::Value::Bool(b);
}

base::Value TDateTimeField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    std::int64_t ms = 0;
    if (!celltext::ParseTimestamp(text, ms))
        BadText(text, QStringLiteral("yyyy/mm/dd hh:mm:ss の形の日時"));
    return base::Value::Timestamp(ms);
}

base::Value TDateField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    std::int64_t days = 0;
    if (!celltext::ParseDate(text, days)) BadText(text, QStringLiteral("yyyy/mm/dd の形の日付"));
    return base::Value::Date(days);
}

base::Value TTimeField::ParseText(const QString& text) const {
    if (text.trimmed().isEmpty()) return base::Value::Null();
    std::int64_t ms = 0;
    if (!celltext::ParseTime(text, ms)) BadText(text, QStringLiteral("hh:mm:ss の形の時刻"));
    return base::Value::Time(ms);
}

QString TBlobField::TextOf(const base::Value& value, bool display) const {
    if (!display) return celltext::Format(value, true);
    QString tag;
    switch (DataType()) {
        case ftWideMemo:
            tag = QStringLiteral("WIDEMEMO");
            break;
        case ftBytes:
            tag = QStringLiteral("BYTES");
            break;
        default:
            tag = QStringLiteral("BLOB");
            break;
    }
    return u'(' + (value.is_null() ? tag.toLower() : tag) + u')';
}

base::Value TBlobField::ParseText(const QString& text) const {
    if (DataType() == ftWideMemo) return TField::ParseText(text);
    if (text.isEmpty()) return base::Value::Null();
    const QByteArray b = QByteArray::fromHex(text.toLatin1());
    if (b.toHex().compare(text.toLatin1(), Qt::CaseInsensitive) != 0)
        BadText(text, QStringLiteral("2 桁ずつの 16 進数"));
    return base::Value::Bytes(std::string(b.constData(), static_cast<size_t>(b.size())));
}
