// TField and its subclasses: one column of a dataset's open result, read and written through the
// dataset's current record. A dataset makes one field per result column, of the class that fits
// the column's type (CreateForColumn), named after the column, in column order.
//
// Text forms follow the program's Japanese locale: integers and numbers without digit grouping
// (numbers with up to 15 significant digits), dates as yyyy/mm/dd, times as hh:mm:ss, a timestamp
// as both (the time left out at midnight), booleans as True/False, NULL as an empty text. Memo
// and binary fields show a placeholder such as "(WIDEMEMO)" as their display text (lower case
// when NULL) and are not edited as cell text.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

#include "base/Value.h"
#include "db/Component.h"
#include "provider/Provider.h"

class TDataSet;

enum TFieldType {
    ftUnknown,
    ftWideString,
    ftWideMemo,
    ftByte,
    ftSmallint,
    ftInteger,
    ftAutoInc,
    ftLargeint,
    ftBoolean,
    ftSingle,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftBlob,
    ftGuid,
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TField : public TObject {
  public:
    ~TField() override;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    // The field for a result column, of the class that fits its type.
    static std::unique_ptr<TField> CreateForColumn(TDataSet* dataSet, int index,
                                                   const provider::ColumnInfo& column);

    QString ClassName() const override { return QStringLiteral("TField"); }
    TDataSet* DataSet() const { return data_set_; }
    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }  // position in the dataset's field list
    int Size() const { return size_; }    // characters for text, bytes for binary, else 0
    bool ReadOnly() const { return read_only_; }
    bool Required() const { return required_; }
    // Memo and binary fields: shown as a placeholder, not edited as cell text.
    virtual bool IsBlob() const { return false; }
    virtual TAlignment Alignment() const { return taLeftJustify; }
    // Suggested column width in characters.
    virtual int DisplayWidth() const { return 10; }

    // The value in the current record (the edit buffer while editing or inserting); NULL when
    // the dataset has no current record.
    const base::Value& Data() const;
    bool IsNull() const { return Data().is_null(); }
    QString DisplayText() const { return TextOf(Data(), true); }
    // The text form used for editing (memos: their text).
    QString Text() const { return TextOf(Data(), false); }
    QString AsString() const { return TextOf(Data(), false); }
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QVariant Value() const { return ToVariant(Data()); }

    // Setters: the dataset must be in edit or insert mode, the field not read-only; a text that
    // does not fit the field's type raises EDatabaseError naming the field and the text.
    void SetData(const base::Value& value);
    void SetText(const QString& text) { SetData(ParseText(text)); }
    void SetAsString(const QString& text) { SetData(ParseText(text)); }
    void SetAsInteger(int value) { SetAsLargeInt(value); }
    void SetAsLargeInt(qint64 value);
    void SetAsFloat(double value);
    void SetAsBoolean(bool value);
    void SetValue(const QVariant& value);
    void Clear() { SetData(base::Value::Null()); }

    // Text form of any value of this field (used for the current record and for other rows).
    virtual QString TextOf(const base::Value& value, bool display) const;
    // The value a text stands for; an empty text is NULL. Throws EDatabaseError.
    virtual base::Value ParseText(const QString& text) const;
    static QVariant ToVariant(const base::Value& value);

  protected:
    TField(TDataSet* dataSet, int index, const provider::ColumnInfo& column, TFieldType type);
    // Refuses a text that is no value of the field, saying what the field takes ("数値", …).
    [[noreturn]] void BadText(const QString& text, const QString& expected) const;
    // Checks an integer against the field's range; throws EDatabaseError when outside.
    virtual void CheckRange(qint64 value) const;

  private:
    TDataSet* data_set_;
    int index_;
    QString name_;
    TFieldType type_;
    int size_;
    bool read_only_;
    bool required_;
};

class TWideStringField : public TField {
  public:
    TWideStringField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TField(d, i, c, ftWideString) {}
    QString ClassName() const override { return QStringLiteral("TWideStringField"); }
    int DisplayWidth() const override;
};

class TGuidField : public TField {
  public:
    TGuidField(TDataSet* d, int i, const provider::ColumnInfo& c) : TField(d, i, c, ftGuid) {}
    QString ClassName() const override { return QStringLiteral("TGuidField"); }
    int DisplayWidth() const override { return 38; }
    QString TextOf(const base::Value& value, bool display) const override;
    base::Value ParseText(const QString& text) const override;
};

class TNumericField : public TField {
  public:
    TAlignment Alignment() const override { return taRightJustify; }

  protected:
    using TField::TField;
};

class TIntegerField : public TNumericField {
  public:
    TIntegerField(TDataSet* d, int i, const provider::ColumnInfo& c, TFieldType t = ftInteger)
        : TNumericField(d, i, c, t) {}
    QString ClassName() const override { return QStringLiteral("TIntegerField"); }
    int DisplayWidth() const override { return 11; }
    base::Value ParseText(const QString& text) const override;

  protected:
    void CheckRange(qint64 value) const override;
    virtual qint64 MinValue() const { return -2147483648LL; }
    virtual qint64 MaxValue() const { return 2147483647LL; }
};

class TSmallintField : public TIntegerField {
  public:
    TSmallintField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TIntegerField(d, i, c, ftSmallint) {}
    QString ClassName() const override { return QStringLiteral("TSmallintField"); }
    int DisplayWidth() const override { return 6; }

  protected:
    qint64 MinValue() const override { return -32768; }
    qint64 MaxValue() const override { return 32767; }
};

class TByteField : public TIntegerField {
  public:
    TByteField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TIntegerField(d, i, c, ftByte) {}
    QString ClassName() const override { return QStringLiteral("TByteField"); }
    int DisplayWidth() const override { return 4; }

  protected:
    qint64 MinValue() const override { return 0; }
    qint64 MaxValue() const override { return 255; }
};

// An autoincrement column: filled by the table, read-only.
class TAutoIncField : public TIntegerField {
  public:
    TAutoIncField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TIntegerField(d, i, c, ftAutoInc) {}
    QString ClassName() const override { return QStringLiteral("TAutoIncField"); }
};

class TLargeintField : public TIntegerField {
  public:
    TLargeintField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TIntegerField(d, i, c, ftLargeint) {}
    QString ClassName() const override { return QStringLiteral("TLargeintField"); }
    int DisplayWidth() const override { return 15; }

  protected:
    qint64 MinValue() const override { return INT64_MIN; }
    qint64 MaxValue() const override { return INT64_MAX; }
};

class TFloatField : public TNumericField {
  public:
    TFloatField(TDataSet* d, int i, const provider::ColumnInfo& c, TFieldType t = ftFloat)
        : TNumericField(d, i, c, t) {}
    QString ClassName() const override { return QStringLiteral("TFloatField"); }
    base::Value ParseText(const QString& text) const override;
};

class TSingleField : public TFloatField {
  public:
    TSingleField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TFloatField(d, i, c, ftSingle) {}
    QString ClassName() const override { return QStringLiteral("TSingleField"); }
    QString TextOf(const base::Value& value, bool display) const override;
    base::Value ParseText(const QString& text) const override;
};

// Currency: shown exactly (an exact amount keeps its four decimals, trailing zeros left out).
class TCurrencyField : public TFloatField {
  public:
    TCurrencyField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TFloatField(d, i, c, ftCurrency) {}
    QString ClassName() const override { return QStringLiteral("TCurrencyField"); }
};

// An exact decimal.
class TBCDField : public TNumericField {
  public:
    TBCDField(TDataSet* d, int i, const provider::ColumnInfo& c) : TNumericField(d, i, c, ftBCD) {}
    QString ClassName() const override { return QStringLiteral("TBCDField"); }
    int DisplayWidth() const override { return 20; }
    base::Value ParseText(const QString& text) const override;
};

class TBooleanField : public TField {
  public:
    TBooleanField(TDataSet* d, int i, const provider::ColumnInfo& c) : TField(d, i, c, ftBoolean) {}
    QString ClassName() const override { return QStringLiteral("TBooleanField"); }
    int DisplayWidth() const override { return 5; }
    base::Value ParseText(const QString& text) const override;
};

class TDateTimeField : public TField {
  public:
    TDateTimeField(TDataSet* d, int i, const provider::ColumnInfo& c, TFieldType t = ftDateTime)
        : TField(d, i, c, t) {}
    QString ClassName() const override { return QStringLiteral("TDateTimeField"); }
    int DisplayWidth() const override { return 19; }
    base::Value ParseText(const QString& text) const override;
};

class TDateField : public TDateTimeField {
  public:
    TDateField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TDateTimeField(d, i, c, ftDate) {}
    QString ClassName() const override { return QStringLiteral("TDateField"); }
    int DisplayWidth() const override { return 10; }
    base::Value ParseText(const QString& text) const override;
};

class TTimeField : public TDateTimeField {
  public:
    TTimeField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TDateTimeField(d, i, c, ftTime) {}
    QString ClassName() const override { return QStringLiteral("TTimeField"); }
    int DisplayWidth() const override { return 8; }
    base::Value ParseText(const QString& text) const override;
};

// Memo, bounded and unbounded binary fields: shown as a placeholder.
class TBlobField : public TField {
  public:
    TBlobField(TDataSet* d, int i, const provider::ColumnInfo& c, TFieldType t = ftBlob)
        : TField(d, i, c, t) {}
    QString ClassName() const override { return QStringLiteral("TBlobField"); }
    bool IsBlob() const override { return true; }
    QString TextOf(const base::Value& value, bool display) const override;
    base::Value ParseText(const QString& text) const override;
};

class TWideMemoField : public TBlobField {
  public:
    TWideMemoField(TDataSet* d, int i, const provider::ColumnInfo& c)
        : TBlobField(d, i, c, ftWideMemo) {}
    QString ClassName() const override { return QStringLiteral("TWideMemoField"); }
};

class TBytesField : public TBlobField {
  public:
    TBytesField(TDataSet* d, int i, const provider::ColumnInfo& c) : TBlobField(d, i, c, ftBytes) {}
    QString ClassName() const override { return QStringLiteral("TBytesField"); }
};
