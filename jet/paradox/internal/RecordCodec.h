// RecordCodec: turns a row of Values into the bytes of one record and back, field by field,
// with the exact encodings of every field type. Nothing is cut or replaced: a value that does
// not fit its field is an error naming the table, the column, the row and the value.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Status.h"
#include "base/TextCodec.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/paradox/internal/BlobFile.h"
#include "jet/paradox/internal/TableHeader.h"

namespace jet::paradox {

class RecordCodec {
  public:
    // `table` names the table in messages. The header and codec must outlive the codec.
    RecordCodec(const TableHeader& header, const base::TextCodec& codec, std::string table)
        : h_(header), codec_(codec), table_(std::move(table)) {}

    // Encodes `row` (one Value per field) into out[0 .. record_size). Long memo and binary values
    // go to `blobs` (which may be null when the table has no such field). `row_number` is the
    // 1-based number used in messages.
    base::Status Encode(const Record& row, std::int64_t row_number, std::uint8_t* out,
                        BlobFile* blobs);
    // Encodes a row given as one pointer per field (null for NULL) when every value already
    // has its field's own shape: a text that fits an Alpha field, an integer in the range of a
    // Long or Short field, a finite double for a Number or Money field. The bytes are those
    // Encode writes for the same row. False, with out[0 .. record_size) unspecified, when any
    // value needs more: Encode stores that row or names its fault.
    bool EncodeShaped(const base::Value* const* row, std::uint8_t* out) const;
    // Decodes one record; `row` is resized to the field count and its Values are reused.
    base::Status Decode(const std::uint8_t* rec, Record& row, BlobFile* blobs,
                        const std::string& path);
    // Encodes only the key fields of `row` into out (for lookups); same errors as Encode.
    base::Status EncodeKey(const Record& row, std::int64_t row_number, std::uint8_t* out);
    int key_bytes() const;

    const std::string& table() const { return table_; }
    // errors::BadValue for field `field` of the table.
    base::Status FieldError(base::Code code, int field, std::int64_t row_number,
                            const base::Value& v, const std::string& detail) const;

  private:
    // A value of its field's own shape into the field's zeroed bytes at p; false for any other.
    bool StoreShaped(const FieldDef& f, const base::Value& v, std::uint8_t* p) const;
    // Any value into field i at out (the field's bytes), with every error.
    base::Status EncodeField(int i, const base::Value& v, std::int64_t row_number,
                             std::uint8_t* out, BlobFile* blobs);
    base::Status DecodeField(int i, const std::uint8_t* p, base::Value& v, BlobFile* blobs,
                             const std::string& path);

    bool DecodeText(std::string_view bytes, std::u16string& out);

    const TableHeader& h_;
    const base::TextCodec& codec_;
    std::string table_;
    std::string scratch_;
};

}  // namespace jet::paradox
