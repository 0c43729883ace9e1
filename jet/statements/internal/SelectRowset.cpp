// The rowset of a SELECT and its row changes.
#include "jet/statements/internal/SelectRowset.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "base/TextCodec.h"
#include "base/ValueText.h"
#include "jet/statements/internal/JetErrors.h"
#include "jet/statements/internal/ValueConverter.h"

namespace jet {
using base::Code;
using base::Result;
using base::Status;
using base::TextCodec;
using base::ToUtf8;
using base::Value;
using base::ValueType;

namespace {

constexpr std::int64_t kExactDoubleMax = 9007199254740992;  // 2^53

// A Money double as an exact amount, when it is one.
void PresentMoney(Value& v) {
    if (v.type != ValueType::kDouble || !std::isfinite(v.d)) return;
    const double scaled = v.d * 10000.0;
    if (std::fabs(scaled) > static_cast<double>(kExactDoubleMax)) return;
    const std::int64_t s = std::llround(scaled);
    if (static_cast<double>(s) / 10000.0 != v.d) return;
    if (s == 0 && std::signbit(v.d)) return;  // -0.0 stays a double
    v = Value::Currency(s);
}

class ParadoxRowChange final : public provider::IRowChange {
  public:
    ParadoxRowChange(const TableAccess& access, sql::TableRef table, const RowSource* source)
        : access_(access), table_(std::move(table)), source_(source) {
        for (const SourceColumn& c : source->columns()) fields_.push_back(c.paradox_field);
    }

    Result<provider::Bookmark> InsertRow(const provider::Row& values,
                                         provider::Row* stored) override {
        refused_ = -1;
        ASSIGN_OR_RETURN(paradox::Table * t, WriteTable());
        ASSIGN_OR_RETURN(paradox::Record rec, ToRecord(*t, values, /*skip_read_only=*/true,
                                                       RowName(*t, values, /*adding=*/true)));
        paradox::Record back;
        auto bm = t->Insert(rec, &back);
        if (!bm.ok()) return Refused(bm.status());
        if (stored) {
            Present(back);
            *stored = std::move(back);
        }
        return bm;
    }

    Result<provider::Bookmark> UpdateRow(provider::Bookmark bm, const provider::Row& original,
                                         const provider::Row& values) override {
        refused_ = -1;
        ASSIGN_OR_RETURN(paradox::Table * t, WriteTable());
        ASSIGN_OR_RETURN(paradox::Record orig, ToRecord(*t, original, false, std::nullopt));
        ASSIGN_OR_RETURN(paradox::Record rec,
                         ToRecord(*t, values, false, RowName(*t, original, /*adding=*/false)));
        auto changed = t->Update(bm, orig, rec);
        if (!changed.ok()) return Refused(changed.status());
        return changed;
    }

    int RefusedColumn() const override { return refused_; }

    Status DeleteRow(provider::Bookmark bm, const provider::Row& original) override {
        ASSIGN_OR_RETURN(paradox::Table * t, WriteTable());
        ASSIGN_OR_RETURN(paradox::Record orig, ToRecord(*t, original, false, std::nullopt));
        Status s = t->Delete(bm, orig);
        if (!s.ok()) return Refused(s);
        return s;
    }

    void Present(paradox::Record& rec) const {
        for (std::size_t k = 0; k < rec.size() && k < fields_.size(); ++k) {
            if (fields_[k].type == paradox::FieldType::kCurrency) PresentMoney(rec[k]);
        }
    }

  private:
    // The table the row changes write to, opened at the first change and kept for the next
    // ones: it holds no lock and no file between them (each change locks the table, rereads its
    // header and lets go, so other programs write between changes), but it spares each change
    // a second listing of the folder, lock and header read just to open it.
    Result<paradox::Table*> WriteTable() {
        if (!source_->finished()) return errors::ReadWhileStreaming(table_.name);
        if (!write_table_) {
            ASSIGN_OR_RETURN(write_table_,
                             access_.OpenParadox(table_, paradox::Table::Access::kWrite));
        }
        // The header as the last change (or the open) read it: another program may have
        // rebuilt the table since the rows were read.
        if (write_table_->schema().fields.size() != fields_.size()) {
            write_table_.reset();
            return errors::ColumnsChanged(table_.name);
        }
        return write_table_.get();
    }

    // A change refused by the table. A duplicate key is the key's fault: its first column is
    // the one refused. A table whose columns the refused change found changed is reported as
    // such; any refusal lets the table go, so that the next change finds it afresh (it may
    // have been removed, replaced or restructured by then).
    Status Refused(const Status& s) {
        if (s.code() == Code::kDuplicateKey && write_table_->schema().key_fields > 0) refused_ = 0;
        const bool columns_changed = write_table_->schema().fields.size() != fields_.size();
        write_table_.reset();
        if (columns_changed) return errors::ColumnsChanged(table_.name);
        return s;
    }

    // The row as the user knows it: by its key ("番号が 3 の行"), as the consumer's grid shows
    // it; a row being added is named as such. A row change has no statement row to count.
    std::string RowName(const paradox::Table& t, const provider::Row& values, bool adding) const {
        std::vector<errors::KeyPart> key;
        const std::size_t key_fields = static_cast<std::size_t>(std::max(0, t.schema().key_fields));
        for (std::size_t k = 0; k < key_fields && k < values.size() && k < fields_.size(); ++k) {
            if (values[k].is_null()) return errors::ChangedRowName(adding, {});
            key.push_back({fields_[k].name, DescribeValue(values[k])});
        }
        return errors::ChangedRowName(adding, key);
    }

    // The consumer's values as the table's record, by the conversion rules. `check` (the row's
    // name for messages): the values are the consumer's new ones, so a primary-key field refuses
    // NULL; the original values of a row (nullopt) are taken as the table holds them.
    Result<paradox::Record> ToRecord(paradox::Table& t, const provider::Row& values,
                                     bool skip_read_only, const std::optional<std::string>& check) {
        if (values.size() != fields_.size())
            return errors::CountMismatch(fields_.size(), values.size());
        const TextCodec* codec = nullptr;
        if (auto c = TextCodec::ForCodePage(t.schema().code_page); c.ok()) codec = *c;
        const std::size_t key_fields = static_cast<std::size_t>(std::max(0, t.schema().key_fields));
        paradox::Record rec(fields_.size());
        for (std::size_t k = 0; k < fields_.size(); ++k) {
            const bool autoincrement = fields_[k].type == paradox::FieldType::kAutoIncrement;
            if (skip_read_only && autoincrement) continue;
            Value in = values[k];
            ValueConverter conv(fields_[k], codec);
            if (check && k < key_fields && !autoincrement) conv.SetPrimaryKey();
            Status s = conv.Convert(in, rec[k]);
            if (!s.ok()) {
                if (check) refused_ = static_cast<int>(k);
                return errors::BadRowValue(s, check ? *check : errors::AnyRowName(),
                                           fields_[k].name, table_.name, DescribeValue(values[k]));
            }
        }
        return rec;
    }

    TableAccess access_;
    sql::TableRef table_;
    const RowSource* source_;
    std::vector<paradox::FieldDef> fields_;
    std::unique_ptr<paradox::Table> write_table_;  // see WriteTable()
    int refused_ = -1;  // the column the last failed insert or update refused
};

class SelectRowset final : public provider::IRowset {
  public:
    SelectRowset(const TableAccess& access, const sql::TableRef& table,
                 std::unique_ptr<RowSource> source, bool updatable)
        : access_(access), source_(std::move(source)) {
        for (const SourceColumn& c : source_->columns()) {
            columns_.push_back(c.info);
            money_.push_back(table.source.kind != sql::Source::Kind::kJetFile &&
                             c.paradox_field.type == paradox::FieldType::kCurrency &&
                             c.info.type == provider::DataType::kCurrency);
            any_money_ = any_money_ || money_.back();
        }
        if (updatable) change_ = std::make_unique<ParadoxRowChange>(access_, table, source_.get());
    }

    const std::vector<provider::ColumnInfo>& Columns() const override { return columns_; }

    Result<bool> Next(provider::Row& row, provider::Bookmark& bm) override {
        ASSIGN_OR_RETURN(bool more, source_->Next(row, bm));
        if (more && any_money_) PresentMoneyOf(row);
        return more;
    }

    Status NextRows(std::span<provider::Row> rows, std::span<provider::Bookmark> bookmarks,
                    std::size_t& n) override {
        Status s = source_->NextRows(rows, bookmarks, n);
        if (any_money_) {
            for (std::size_t r = 0; r < n; ++r) PresentMoneyOf(rows[r]);
        }
        return s;
    }

    std::int64_t ExpectedRows() const override { return source_->expected_rows(); }

    provider::IRowChange* RowChange() override { return change_.get(); }

  private:
    void PresentMoneyOf(provider::Row& row) const {
        for (std::size_t k = 0; k < money_.size(); ++k) {
            if (money_[k]) PresentMoney(row[k]);
        }
    }

    TableAccess access_;
    std::unique_ptr<RowSource> source_;
    std::vector<provider::ColumnInfo> columns_;
    std::vector<bool> money_;
    bool any_money_ = false;  // whether a column of money_ is set: most rowsets have none
    std::unique_ptr<ParadoxRowChange> change_;
};

}  // namespace

std::unique_ptr<provider::IRowset> MakeSelectRowset(const TableAccess& access,
                                                    const sql::TableRef& table,
                                                    std::unique_ptr<RowSource> source,
                                                    bool updatable) {
    return std::make_unique<SelectRowset>(access, table, std::move(source), updatable);
}

}  // namespace jet
