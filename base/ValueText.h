// ValueText: the text forms of values, shared by the conversion rules (number and date into text
// and back) and the command-line front end's CSV output. All forms are exact: parsing what
// Append* wrote gives the same value back. Also the one short form in which every message shows
// a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Value.h"

namespace base {

// Shortest text that reads back as the same double ("0.1", "1e+300", "-0", "nan", "inf").
void AppendDouble(double d, std::string& out);
// The same for a Single (a float widened to a double).
void AppendSingle(double d, std::string& out);
// An amount times 10,000 with all four decimals: "12.3400", "-0.0001".
void AppendCurrency(std::int64_t scaled, std::string& out);
// An exact decimal with its own scale: "1.50", "-12".
void AppendDecimal(const Decimal& d, std::string& out);
// YYYY-MM-DD of a day number (days since 0001-01-01).
void AppendDate(std::int64_t days, std::string& out);
// HH:MM:SS, with .mmm added when the milliseconds are not zero.
void AppendTime(std::int64_t ms_of_day, std::string& out);
// YYYY-MM-DD HH:MM:SS[.mmm].
void AppendTimestamp(std::int64_t ms, std::string& out);

// A number written as text: [+-]digits[.digits][(e|E)[+-]digits], nothing else (no blanks, no
// thousands separators). Without an exponent the result is exact (kInt when integral and within
// 64 bits, else kDecimal of up to 38 digits); with an exponent it is the nearest kDouble.
std::optional<Value> ParseNumber(std::u16string_view text);
// YYYY-MM-DD, HH:MM[:SS[.mmm]] or both separated by one blank: kDate, kTime or kTimestamp.
std::optional<Value> ParseDateTime(std::u16string_view text);

// The value as a message shows it: NULL; text as DescribeText does; numbers and dates in the
// forms above; True or False; bytes in hex (0x0A1B) up to 16 of them, longer ones by their length.
std::string DescribeValue(const Value& v);
// A name (of a table, column, file or folder) as messages show it: whole, in 「」. Bytes (a
// path, usually UTF-8) are shown as ShownPath does, so that a folder named in Shift_JIS reads
// as its name.
std::string Quoted(std::u16string_view name);
std::string Quoted(std::string_view bytes);
// Text quoted in 「」, cut after 40 UTF-16 units with "…" (one fewer where the 40th starts a
// surrogate pair, so that no character is split).
std::string DescribeText(std::u16string_view text);

}  // namespace base
