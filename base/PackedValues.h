// PackedValues: the one byte form of Values, for rows kept or handed on in few bytes (the grid's
// client cursor keeps a million rows in it; the copy hands converted rows between its threads in
// it). Per value a type byte, then its payload: integers, currencies, dates and times as zigzag
// varints, a boolean as one byte, a double's 8 bytes, a decimal's 18, text and bytes as a varint
// length and the data. Exact: every type, every bit of a double, NULL apart from empty text. In
// the machine's byte order: the bytes never leave the process.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/Value.h"

namespace base {

// The most bytes PackValue writes for `v`.
std::size_t PackedBound(const Value& v);

// Writes `v` at `out`, which has room for PackedBound(v) bytes; returns the end of what it wrote.
unsigned char* PackValue(unsigned char* out, const Value& v);

// Writes the `n` values at `values` one after another from `out` while there is room before
// `limit`; returns the end of what it wrote, or null when they may not fit (the bytes written up
// to there are then of no use). It always succeeds when the room is at least 29 bytes a value
// plus twice each value's text length and its bytes' length.
unsigned char* PackValues(unsigned char* out, const unsigned char* limit, const Value* values,
                          std::size_t n);

// Reads the value written at `p` into `*v` (its text and bytes buffers reused), or only steps
// over it when `v` is null; returns the position after it.
const unsigned char* UnpackValue(const unsigned char* p, Value* v);

// Appends `row` to `out`.
void PackRow(const std::vector<Value>& row, std::string& out);

// Reads one row written by PackRow at `p` into `row` (resized to `columns`, its Values' buffers
// reused); returns the position after it.
const char* UnpackRow(const char* p, std::size_t columns, std::vector<Value>& row);

}  // namespace base
