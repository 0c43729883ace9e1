// CellText: the text forms of cell values in the program's Japanese locale, and their parsing.
// Integers and numbers without digit grouping (doubles with up to 15 significant digits, "E" for
// the exponent), dates as yyyy/mm/dd, times as hh:mm:ss (".zzz" added in the exact form when the
// milliseconds are not zero), timestamps as both with the time left out at midnight, booleans as
// True/False. Parsers return false on text that is not a valid value of the kind.
#pragma once

#include <QString>
#include <cstdint>

#include "base/Value.h"

namespace celltext {

// `exact`: the lossless form used for editing (milliseconds kept); else the display form.
QString Format(const base::Value& value, bool exact);
QString FormatDouble(double v, int significant = 15);
QString FormatDecimal(const base::Decimal& d);

bool ParseInt(const QString& text, std::int64_t& out);
bool ParseDouble(const QString& text, double& out);
bool ParseDecimal(const QString& text, base::Decimal& out);
bool ParseBool(const QString& text, bool& out);
bool ParseDate(const QString& text, std::int64_t& days);
bool ParseTime(const QString& text, std::int64_t& ms);
bool ParseTimestamp(const QString& text, std::int64_t& ms);
bool ParseGuid(const QString& text, std::string& bytes16);

}  // namespace celltext
