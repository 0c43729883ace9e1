// PackedRow: a row of Values written back to back into a byte buffer and read back into reused
// Values, exactly (every type, every bit of a double, NULL apart from empty text). Used to hand
// converted rows from one thread to another in a few dense bytes instead of whole Values.
#pragma once

#include <string>
#include <vector>

#include "base/Value.h"
#include "jet/Foundation.h"

namespace jet {

// Appends `row` to `out`.
void PackRow(const std::vector<Value>& row, std::string& out);

// Reads one row written by PackRow at `p` into `row` (resized to `columns`, its Values' buffers
// reused); returns the position after it.
const char* UnpackRow(const char* p, std::size_t columns, std::vector<Value>& row);

}  // namespace jet
