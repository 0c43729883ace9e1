// CopyPlan: what an INSERT copies where, settled before its first row is read: for each value
// of a source row the target field it goes to and the conversion that takes it there, which of
// them belong to the primary key, and how a refused value is reported. The plan is shared by
// every thread of the copy; each converts with copies of its converters (see BatchEncoder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Status.h"
#include "base/TextCodec.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/statements/internal/RowSource.h"
#include "jet/statements/internal/ValueConverter.h"

namespace jet {

struct CopyColumn {
    int source = 0;  // index in the row as read
    int target = 0;  // field of the target table
    ValueConverter converter;
};

// A value of a row that its conversion refused, with what the message needs. The row's number
// is not part of it: a thread reading a piece does not know it, the one placing the rows does.
struct RowFault {
    base::Status reason;  // the converter's
    int column = 0;       // index into CopyPlan::columns
    std::string value;    // the value as read, described for the message
    std::string key;  // the row named by its key ("番号が 7 の行"); empty when it cannot be
};

struct CopyPlan {
    const paradox::TableSchema* schema = nullptr;  // the target's; outlives the plan
    std::u16string table;                          // the target, as the statement names it
    std::u16string source;                         // the source table; empty for VALUES
    std::vector<CopyColumn> columns;
    // Every target field of a column takes values in its own shape, so that a row of such
    // values may go to the encoder as read (RecordEncoder::EncodeShaped).
    bool shaped = false;

    // The statement's error for a fault at row `row` (counted from 1 in the source's order):
    // the row named by its key, as the grid names rows, with its place in the source beside.
    base::Status Refusal(const RowFault& fault, std::int64_t row) const;
};

// The plan of copying values into `schema`'s fields `targets` (one per value of a row), from
// the source columns `source` of the table `source_table` (null and empty for VALUES, whose
// values are checked row by row): fails,
// before any row is read, when a key field gets no value or a source column's type can never
// go into its field.
base::Result<CopyPlan> PlanCopy(const paradox::TableSchema& schema, const std::u16string& table,
                                const std::vector<int>& targets,
                                const std::vector<SourceColumn>* source,
                                const std::u16string& source_table = std::u16string());

}  // namespace jet
