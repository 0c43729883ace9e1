// Row streams over Jet and Paradox tables.
#include "jet/statements/internal/RowSource.h"

#include <cassert>

#include "base/JetName.h"
#include "base/ValueText.h"
#include "jet/statements/internal/JetErrors.h"
#include "jet/statements/internal/ValueConverter.h"

namespace jet {
using base::Code;
using base::JetNamesEqual;
using base::Result;
using base::Status;
using base::ToUtf8;
using base::Value;
using base::ValueType;

using provider::DataType;

namespace {

// The consumer's view of a Jet column and the type of the values the reader gives for it.
SourceColumn DescribeJetColumn(const mdb::ColumnDef& c, int jet_version) {
    SourceColumn s;
    s.info.name = c.name;
    s.info.precision = c.precision;
    s.info.scale = c.scale;
    switch (c.type) {
        case mdb::ColumnType::kBoolean:
            s.info.type = DataType::kBoolean;
            // Jet keeps a Yes/No value in the row's null mask itself: it is never NULL.
            s.info.nullable = false;
            s.value_type = ValueType::kBool;
            s.type_name = "Yes/No";
            break;
        case mdb::ColumnType::kByte:
            s.info.type = DataType::kUInt8;
            s.value_type = ValueType::kInt;
            s.type_name = "Byte";
            break;
        case mdb::ColumnType::kInteger:
            s.info.type = DataType::kInt16;
            s.value_type = ValueType::kInt;
            s.type_name = "Integer";
            break;
        case mdb::ColumnType::kLong:
            s.info.type = DataType::kInt32;
            s.info.read_only = c.auto_number;
            s.value_type = ValueType::kInt;
            s.type_name = c.auto_number ? "AutoNumber" : "Long";
            break;
        case mdb::ColumnType::kCurrency:
            s.info.type = DataType::kCurrency;
            s.value_type = ValueType::kCurrency;
            s.type_name = "Currency";
            break;
        case mdb::ColumnType::kSingle:
            // Read as the double that holds the float exactly.
            s.info.type = DataType::kSingle;
            s.value_type = ValueType::kDouble;
            s.type_name = "Single";
            break;
        case mdb::ColumnType::kDouble:
            s.info.type = DataType::kDouble;
            s.value_type = ValueType::kDouble;
            s.type_name = "Double";
            break;
        case mdb::ColumnType::kDateTime:
            s.info.type = DataType::kTimestamp;
            s.value_type = ValueType::kTimestamp;
            s.type_name = "Date/Time";
            break;
        case mdb::ColumnType::kBinary:
            s.info.type = DataType::kBinary;
            s.info.size = c.size;
            s.value_type = ValueType::kBytes;
            s.type_name = "Binary(" + std::to_string(c.size) + ")";
            break;
        case mdb::ColumnType::kText: {
            // The definition gives bytes: two a character in Jet 4's UCS-2, one in Jet 3.
            const std::uint32_t chars = jet_version >= 4 ? c.size / 2u : c.size;
            s.info.type = DataType::kText;
            s.info.size = chars;
            s.value_type = ValueType::kText;
            s.type_name = "Text(" + std::to_string(chars) + ")";
            break;
        }
        case mdb::ColumnType::kOle:
            s.info.type = DataType::kLongBinary;
            s.value_type = ValueType::kBytes;
            s.type_name = "OLE";
            break;
        case mdb::ColumnType::kMemo:
            s.info.type = DataType::kMemo;
            s.value_type = ValueType::kText;
            s.type_name = "Memo";
            break;
        case mdb::ColumnType::kGuid:
            s.info.type = DataType::kGuid;
            s.value_type = ValueType::kGuid;
            s.type_name = "GUID";
            break;
        case mdb::ColumnType::kNumeric:
            s.info.type = DataType::kDecimal;
            s.value_type = ValueType::kDecimal;
            s.type_name =
                "Decimal(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
            break;
    }
    return s;
}

// Indexes of the selected columns (all for *), or kColumnNotFound.
template <typename Named>
Result<std::vector<int>> Select(const sql::SelectStatement& select, const std::vector<Named>& all,
                                const std::u16string& table) {
    std::vector<int> picked;
    if (select.star) {
        for (std::size_t k = 0; k < all.size(); ++k) picked.push_back(static_cast<int>(k));
        return picked;
    }
    for (const std::u16string& name : select.columns) {
        int found = -1;
        for (std::size_t k = 0; k < all.size(); ++k) {
            if (JetNamesEqual(all[k].name, name)) {
                found = static_cast<int>(k);
                break;
            }
        }
        if (found < 0) return errors::ColumnMissing(name, table);
        picked.push_back(found);
    }
    return picked;
}

class JetRowSource final : public RowSource {
  public:
    JetRowSource(std::unique_ptr<mdb::Database> db, std::unique_ptr<mdb::RowCursor> cursor,
                 std::vector<SourceColumn> columns, std::vector<int> picked, std::u16string table)
        : db_(std::move(db)), cursor_(std::move(cursor)), picked_(std::move(picked)) {
        columns_ = std::move(columns);
        table_name_ = std::move(table);
    }

    // A Jet row has no address this reader could find it by again, and a Jet rowset is never
    // updatable: its bookmark is only its position, from 1, which messages name.
    Result<bool> Next(provider::Row& row, provider::Bookmark& bm) override {
        std::size_t n = 0;
        RETURN_IF_ERROR(NextRows(std::span(&row, 1), std::span(&bm, 1), n));
        return n == 1;
    }

    Status NextRows(std::span<provider::Row> rows, std::span<provider::Bookmark> bms,
                    std::size_t& n) override {
        assert(bms.size() == rows.size());
        n = 0;
        if (!cursor_) return Status::Ok();
        Status s = cursor_->NextRows(rows, n);
        for (std::size_t k = 0; k < n; ++k) bms[k] = ++position_;
        // At the end or at a failure the file is let go at once, not when the consumer drops
        // the rowset: another statement of the session may want to replace it meanwhile.
        if (!s.ok() || n < rows.size()) {
            cursor_.reset();
            db_.reset();
        }
        return s;
    }
    bool finished() const override { return cursor_ == nullptr; }

    Result<std::unique_ptr<mdb::PiecedScan>> Pieces(std::uint32_t pages_per_piece) override {
        if (!db_) return std::unique_ptr<mdb::PiecedScan>();
        return db_->ScanInPieces(table_name_, picked_, pages_per_piece);
    }

  private:
    std::unique_ptr<mdb::Database> db_;
    std::unique_ptr<mdb::RowCursor> cursor_;
    std::vector<int> picked_;
    provider::Bookmark position_ = 0;
};

class ParadoxRowSource final : public RowSource {
  public:
    ParadoxRowSource(std::unique_ptr<paradox::Table> owned,
                     std::unique_ptr<paradox::RowCursor> cursor, std::vector<SourceColumn> columns,
                     std::vector<int> picked, std::u16string table)
        : owned_(std::move(owned)), cursor_(std::move(cursor)), picked_(std::move(picked)) {
        columns_ = std::move(columns);
        table_name_ = std::move(table);
        expected_rows_ = owned_ ? owned_->row_count() : -1;
        // SELECT * (or the columns in table order): the cursor fills the consumer's row itself
        // and nothing is moved per row; other selections go through record_.
        identity_ = true;
        for (std::size_t k = 0; k < picked_.size(); ++k) {
            if (picked_[k] != static_cast<int>(k)) identity_ = false;
        }
    }

    Result<bool> Next(provider::Row& row, provider::Bookmark& bm) override {
        if (!cursor_) return false;
        // The table's bookmarks are passed on: they are what a row change of the rowset names
        // the row by.
        Result<bool> more = identity_ ? cursor_->Next(row, bm) : cursor_->Next(record_, bm);
        if (!more.ok() || !*more) {
            // The shared lock goes with the cursor: row changes may lock the table from now on.
            cursor_.reset();
            owned_.reset();
            return more;
        }
        if (!identity_) {
            row.resize(picked_.size());
            for (std::size_t k = 0; k < picked_.size(); ++k) {
                std::swap(row[k], record_[static_cast<std::size_t>(picked_[k])]);
            }
        } else if (row.size() != picked_.size()) {
            row.resize(picked_.size());
        }
        return true;
    }
    bool finished() const override { return cursor_ == nullptr; }

  private:
    std::unique_ptr<paradox::Table> owned_;
    std::unique_ptr<paradox::RowCursor> cursor_;
    std::vector<int> picked_;
    bool identity_ = true;
    paradox::Record record_;
};

}  // namespace

Status RowSource::NextRows(std::span<provider::Row> rows, std::span<provider::Bookmark> bms,
                           std::size_t& n) {
    assert(bms.size() == rows.size());
    for (n = 0; n < rows.size(); ++n) {
        Result<bool> more = Next(rows[n], bms[n]);
        if (!more.ok()) return more.status();
        if (!*more) break;
    }
    return Status::Ok();
}

SourceColumn DescribeParadoxField(const paradox::FieldDef& f, bool key) {
    using paradox::FieldType;
    SourceColumn s;
    s.info.name = f.name;
    s.info.key = key;
    s.info.nullable = !key;  // a primary-key column never takes NULL
    s.paradox_field = f;
    s.type_name = ValueConverter::FieldTypeName(f);
    switch (f.type) {
        case FieldType::kAlpha:
            s.info.type = DataType::kText;
            s.info.size = f.size;
            s.value_type = ValueType::kText;
            break;
        case FieldType::kDate:
            s.info.type = DataType::kDate;
            s.value_type = ValueType::kDate;
            break;
        case FieldType::kShort:
            s.info.type = DataType::kInt16;
            s.value_type = ValueType::kInt;
            break;
        case FieldType::kLong:
            s.info.type = DataType::kInt32;
            s.value_type = ValueType::kInt;
            break;
        case FieldType::kAutoIncrement:
            s.info.type = DataType::kInt32;
            s.info.read_only = true;
            s.value_type = ValueType::kInt;
            break;
        case FieldType::kCurrency:
            // A Money field holds a double; the rowset shows an exact amount as currency.
            s.info.type = DataType::kCurrency;
            s.value_type = ValueType::kDouble;
            break;
        case FieldType::kNumber:
            s.info.type = DataType::kDouble;
            s.value_type = ValueType::kDouble;
            break;
        case FieldType::kLogical:
            s.info.type = DataType::kBoolean;
            s.value_type = ValueType::kBool;
            break;
        case FieldType::kMemo:
        case FieldType::kFormattedMemo:
            s.info.type = DataType::kMemo;
            s.value_type = ValueType::kText;
            break;
        case FieldType::kBlob:
        case FieldType::kOle:
        case FieldType::kGraphic:
            s.info.type = DataType::kLongBinary;
            s.value_type = ValueType::kBytes;
            break;
        case FieldType::kTime:
            s.info.type = DataType::kTime;
            s.value_type = ValueType::kTime;
            break;
        case FieldType::kTimestamp:
            s.info.type = DataType::kTimestamp;
            s.value_type = ValueType::kTimestamp;
            break;
        case FieldType::kBcd:
            // A BCD field always holds 32 digits; its size is the number after the point.
            s.info.type = DataType::kDecimal;
            s.info.precision = 32;
            s.info.scale = static_cast<std::uint8_t>(f.size);
            s.value_type = ValueType::kDecimal;
            break;
        case FieldType::kBytes:
            s.info.type = DataType::kBinary;
            s.info.size = f.size;
            s.value_type = ValueType::kBytes;
            break;
    }
    return s;
}

Result<std::unique_ptr<RowSource>> OpenRowSource(const TableAccess& access,
                                                 const sql::SelectStatement& select) {
    const sql::TableRef& ref = select.from;
    if (ref.source.kind == sql::Source::Kind::kJetFile) {
        ASSIGN_OR_RETURN(auto db, access.OpenJet(ref));
        auto defs = db->Columns(ref.name);
        if (!defs.ok()) {
            // The reader names the table; the statement's message names the file too, as given.
            if (defs.status().code() == Code::kNotFound) {
                return errors::TableMissingInFile(ref.name, ToUtf8(ref.source.path));
            }
            return defs.status();
        }
        ASSIGN_OR_RETURN(auto picked, Select(select, *defs, ref.name));
        std::vector<SourceColumn> columns;
        for (int k : picked) {
            columns.push_back(
                DescribeJetColumn((*defs)[static_cast<std::size_t>(k)], db->jet_version()));
        }
        ASSIGN_OR_RETURN(auto cursor, db->Scan(ref.name, picked));
        return std::unique_ptr<RowSource>(new JetRowSource(
            std::move(db), std::move(cursor), std::move(columns), std::move(picked), ref.name));
    }
    ASSIGN_OR_RETURN(std::unique_ptr<paradox::Table> owned,
                     access.OpenParadox(ref, paradox::Table::Access::kRead));
    paradox::Table* table = owned.get();
    const paradox::TableSchema& schema = table->schema();
    ASSIGN_OR_RETURN(auto picked, Select(select, schema.fields, ref.name));
    std::vector<SourceColumn> columns;
    for (int k : picked) {
        columns.push_back(DescribeParadoxField(schema.fields[static_cast<std::size_t>(k)],
                                               k < schema.key_fields));
    }
    ASSIGN_OR_RETURN(auto cursor, table->Scan());
    return std::unique_ptr<RowSource>(new ParadoxRowSource(
        std::move(owned), std::move(cursor), std::move(columns), std::move(picked), ref.name));
}

}  // namespace jet
