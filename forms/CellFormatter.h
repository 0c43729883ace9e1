// CellFormatter: how the grid shows a value and reads back what the user typed, the way a
// Japanese locale writes them: numbers without digit grouping, dates yyyy/mm/dd, times hh:mm:ss,
// blank for NULL, a placeholder for memo and binary fields.
#pragma once

#include <QString>

#include "forms/DBGridSource.h"
#include "jet/base/Value.h"

class CellFormatter {
  public:
    // The text shown in a cell.
    static QString Display(const jet::Value& value, provider::DataType type);
    // The text an in-place editor starts with.
    static QString EditText(const jet::Value& value, provider::DataType type);
    // False for the types the cell cannot edit (memo, binary, GUID).
    static bool EditableInCell(provider::DataType type);
    // The value the user meant by `text` for `column`; an empty text is NULL. Full-width digits
    // and signs are read as their ASCII forms. Throws Exception naming the field and the text
    // when the text is no value of the field's type or lies outside its range.
    static jet::Value Parse(const QString& text, const DBGridSource::Column& column);
};
