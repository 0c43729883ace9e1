// BatchEncoder: one thread's conversion and encoding of a copy's rows, by its plan. A value
// already in its field's own shape goes to the record encoder as read; the others are
// converted first. Only when the encoder refuses a row are its shaped values converted too, so
// that a refusal is the conversion's (with its message) wherever the conversion refuses, and
// the encoder's otherwise: the bytes stored and every refusal are those of converting the whole
// row and then encoding it. Each thread of a copy has an encoder of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/paradox/ParadoxTable.h"
#include "jet/statements/internal/CopyPlan.h"
#include "provider/Provider.h"

namespace jet {

class BatchEncoder {
  public:
    // `encoder` may be null, when the target's records cannot be made apart from its appender:
    // every row then comes out as a record for Appender::Add. The plan's schema must outlive this.
    BatchEncoder(const CopyPlan& plan, std::unique_ptr<paradox::RecordEncoder> encoder);

    std::size_t record_size() const { return record_size_; }

    enum class Outcome {
        kEncoded,  // out[0, record_size()) holds the row's record
        kRecord,   // record() holds the row converted, for Appender::Add to store or refuse
                   // (the encoder refused it, or there is none)
        kRefused,  // a conversion refused a value: fault() says which
    };
    // Converts and encodes `row`, which may be left moved from (a refused value stays as read).
    Outcome Encode(provider::Row& row, std::uint8_t* out);

    const paradox::Record& record() const { return record_; }
    const RowFault& fault() const { return fault_; }

  private:
    // Converts the values of columns [0, end) that went as read; false at the first refusal.
    bool ConvertShaped(provider::Row& row, std::size_t end);
    // Converts column k's value into the record.
    base::Status ConvertInto(provider::Row& row, std::size_t k);
    Outcome Refuse(const provider::Row& row, std::size_t column, base::Status reason);
    // The row named by its key for the refusal of `column`'s value; empty when the key cannot
    // name it (a key value missing, NULL, or the one refused).
    std::string KeyName(const provider::Row& row, std::size_t column) const;
    Outcome Finish(std::uint8_t* out);

    std::vector<CopyColumn> columns_;  // the plan's, with converters of this thread's own
    std::unique_ptr<paradox::RecordEncoder> encoder_;
    const paradox::TableSchema* plan_schema_;
    std::size_t record_size_ = 0;
    bool shaped_;  // rows are offered to the encoder as read
    paradox::Record record_;
    std::vector<const base::Value*> fields_;  // the row for EncodeShaped: one per field
    std::vector<std::uint8_t> as_read_;       // per column: the value went as read
    // Per column: the number of the last row whose value it converted into the record (the
    // value as read may have been moved there).
    std::vector<std::uint32_t> converted_;
    std::uint32_t serial_ = 0;      // rows seen
    std::vector<int> key_columns_;  // the column of each key field, -1 for none
    RowFault fault_;
};

}  // namespace jet
