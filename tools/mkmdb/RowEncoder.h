// RowEncoder: one row of values in the byte layout of a data row (column count, fixed area,
// variable data, offset table, null mask), long values handed to the column's LongValueStore.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Status.h"
#include "base/Value.h"
#include "tools/mkmdb/LongValueStore.h"
#include "tools/mkmdb/TableLayout.h"
#include "tools/mkmdb/TextEncoder.h"

namespace mkmdb {

// Values a column takes (anything else is kTypeMismatch); NULL fits every column but Yes/No:
//   Yes/No: kBool or kInt 0/1          Byte, Integer, Long: kInt within the type's range
//   Single, Double: kDouble or kInt     Currency: kCurrency (amount x 10,000) or kInt
//   DateTime: kTimestamp, kDate         Text, Memo: kText          Binary, OLE: kBytes
class RowEncoder {
  public:
    // long_values holds one store per column (null for the columns that are not long values).
    RowEncoder(const JetFormat& format, const TableLayout& layout, TextEncoder& text,
               std::vector<std::unique_ptr<LongValueStore>>& long_values);

    // Encodes `row` (one value per column) into `out`. Errors name the column.
    base::Status Encode(const std::vector<base::Value>& row, std::vector<std::uint8_t>& out);
    // After a failed Encode: the index of the column whose value was refused, or kNoColumn when
    // the row as a whole was (wrong count, too long for a page).
    std::size_t failed_column() const { return failed_column_; }
    static constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

    // Values of this many stored bytes or fewer stay inside the row.
    static constexpr std::size_t kInlineLongValue = 64;

  private:
    base::Status Convert(const ColumnLayout& c, const base::Value& v, std::string& bytes);
    void Assemble(std::vector<std::uint8_t>& out) const;

    const JetFormat& f_;
    const TableLayout& layout_;
    TextEncoder& text_;
    std::vector<std::unique_ptr<LongValueStore>>& long_values_;
    std::size_t failed_column_ = kNoColumn;
    // Per row scratch, kept to avoid allocations.
    std::vector<std::uint8_t> fixed_;
    std::vector<std::uint8_t> nulls_;
    std::vector<std::string> var_;         // stored bytes per variable slot
    std::vector<std::string> long_bytes_;  // long-value contents per column
};

}  // namespace mkmdb
