// INSERT: column matching, type checks, then the streaming copy into one append batch.
#include "jet/provider/InsertCommand.h"

#include <algorithm>
#include <memory>

#include "base/JetName.h"
#include "base/TextCodec.h"
#include "base/ValueText.h"
#include "jet/Foundation.h"
#include "jet/provider/ConvertedRows.h"
#include "jet/provider/JetErrors.h"
#include "jet/provider/PiecewiseRows.h"
#include "jet/provider/RowSource.h"
#include "jet/provider/ValueConverter.h"

namespace jet {

namespace {

int FindField(const paradox::TableSchema& schema, std::u16string_view name) {
    for (std::size_t k = 0; k < schema.fields.size(); ++k) {
        if (JetNamesEqual(schema.fields[k].name, name)) return static_cast<int>(k);
    }
    return -1;
}

// The target field of each value position, by the names given.
Result<std::vector<int>> TargetsByName(const paradox::TableSchema& schema,
                                       const std::vector<std::u16string>& names,
                                       const std::u16string& table) {
    std::vector<int> out;
    for (const std::u16string& name : names) {
        const int k = FindField(schema, name);
        if (k < 0) return errors::ColumnMissing(name, table);
        for (int seen : out) {
            if (seen == k) return errors::DuplicateColumn(name);
        }
        out.push_back(k);
    }
    return out;
}

// Pages of a Jet table read, converted and encoded as one piece of work.
constexpr std::uint32_t kPagesPerPiece = 8;

// Whether the rows can be encoded on other threads than the appender's: the target has no field
// that is written while encoded, and no source value is a long value (whose size would make the
// pieces' memory depend on the data).
bool CanEncodeApart(const RowSource& source, paradox::Appender& appender) {
    for (const SourceColumn& c : source.columns()) {
        if (c.info.type == provider::DataType::kMemo ||
            c.info.type == provider::DataType::kLongBinary)
            return false;
    }
    return appender.MakeEncoder() != nullptr;
}

struct Pair {
    int source;
    int target;
    ValueConverter converter;
};

}  // namespace

Result<std::int64_t> RunInsert(const TableAccess& access, const sql::InsertStatement& insert,
                               const std::vector<Value>& parameters, Deadline& deadline,
                               std::int64_t timeout_ms) {
    const sql::TableRef& target_ref = insert.target;
    if (target_ref.source.kind == sql::Source::Kind::kJetFile) {
        return errors::JetWriteUnsupported(target_ref.name);
    }
    if (insert.parameter_count > static_cast<int>(parameters.size())) {
        return errors::MissingParameter(static_cast<int>(parameters.size()));
    }
    ASSIGN_OR_RETURN(auto target, access.OpenParadox(target_ref, paradox::Table::Access::kWrite));
    const paradox::TableSchema& schema = target->schema();
    const std::u16string& target_name = target_ref.name;

    std::unique_ptr<RowSource> source;
    std::vector<int> targets;
    if (insert.select) {
        if (access.SameParadoxTable(target_ref, insert.select->from)) {
            return errors::InsertIntoItself(target_name);
        }
        ASSIGN_OR_RETURN(source, OpenRowSource(access, *insert.select));
        const auto& cols = source->columns();
        if (!insert.columns.empty()) {
            ASSIGN_OR_RETURN(targets, TargetsByName(schema, insert.columns, target_name));
            if (targets.size() != cols.size())
                return errors::CountMismatch(targets.size(), cols.size());
        } else {
            // No column list: each source column goes to the target column of its name.
            std::vector<std::u16string> names;
            for (const SourceColumn& c : cols) names.push_back(c.info.name);
            ASSIGN_OR_RETURN(targets, TargetsByName(schema, names, target_name));
        }
    } else {
        if (!insert.columns.empty()) {
            ASSIGN_OR_RETURN(targets, TargetsByName(schema, insert.columns, target_name));
        } else {
            for (std::size_t k = 0; k < schema.fields.size(); ++k)
                targets.push_back(static_cast<int>(k));
        }
        for (const auto& row : insert.values) {
            if (row.size() != targets.size())
                return errors::CountMismatch(targets.size(), row.size());
        }
    }

    const TextCodec* codec = nullptr;
    if (auto c = TextCodec::ForCodePage(schema.code_page); c.ok()) codec = *c;

    // A primary-key field never takes NULL: one that no value goes to fails the statement before
    // any row is read; the converters of the others refuse a NULL row by row.
    for (int key = 0; key < schema.key_fields; ++key) {
        const paradox::FieldDef& field = schema.fields[static_cast<std::size_t>(key)];
        if (field.type == paradox::FieldType::kAutoIncrement) continue;
        if (std::find(targets.begin(), targets.end(), key) == targets.end())
            return errors::KeyColumnMissing(field.name, target_name);
    }

    std::vector<Pair> pairs;
    pairs.reserve(targets.size());
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const paradox::FieldDef& field = schema.fields[static_cast<std::size_t>(targets[k])];
        if (source) {
            const SourceColumn& sc = source->columns()[k];
            if (!ValueConverter::Accepts(sc.value_type, field.type)) {
                return errors::ColumnTypeMismatch(sc.info.name, sc.type_name, field.name,
                                                  ValueConverter::FieldTypeName(field));
            }
        }
        ValueConverter converter(field, codec);
        if (targets[k] < schema.key_fields && field.type != paradox::FieldType::kAutoIncrement)
            converter.SetPrimaryKey();
        pairs.push_back(Pair{static_cast<int>(k), targets[k], std::move(converter)});
    }

    ASSIGN_OR_RETURN(auto appender, target->BeginAppend());
    paradox::Record record(schema.fields.size());
    // Converts one row; `in` is untouched on failure, so the message shows the value as read.
    // The pairs are held by value: each thread that converts gets a copy of its own.
    auto convert_row = [pairs, &schema, &target_name](std::vector<Value>& values, std::int64_t n,
                                                      paradox::Record& out) mutable -> Status {
        for (Pair& p : pairs) {
            Value& in = values[static_cast<std::size_t>(p.source)];
            Status s = p.converter.Convert(in, out[static_cast<std::size_t>(p.target)]);
            if (!s.ok()) {
                return errors::BadValue(s, n,
                                        schema.fields[static_cast<std::size_t>(p.target)].name,
                                        target_name, DescribeValue(in));
            }
        }
        return Status::Ok();
    };
    std::unique_ptr<mdb::PiecedScan> pieces;
    if (source && CanEncodeApart(*source, *appender)) {
        ASSIGN_OR_RETURN(pieces, source->Pieces(kPagesPerPiece));
    }
    if (pieces) {
        // A Jet table: read, converted and encoded piece by piece on worker threads; this thread
        // only puts the records in place.
        const std::size_t source_columns = source->columns().size();
        source.reset();
        PiecewiseRows rows(std::move(pieces), source_columns, schema.fields.size(), convert_row,
                           [&appender] { return appender->MakeEncoder(); });
        const std::uint8_t* encoded = nullptr;
        while (true) {
            if (deadline.ExpiredEvery256()) return errors::Timeout(timeout_ms);
            ASSIGN_OR_RETURN(bool more, rows.Next(&encoded, record));
            if (!more) break;
            RETURN_IF_ERROR(encoded ? appender->AddEncoded(encoded) : appender->Add(record));
        }
    } else if (source) {
        // From here on the source and the converters belong to the stream's threads; this
        // thread only writes.
        ConvertedRows rows(std::move(source), schema.fields.size(), convert_row);
        while (true) {
            if (deadline.ExpiredEvery256()) return errors::Timeout(timeout_ms);
            ASSIGN_OR_RETURN(bool more, rows.Next(record));
            if (!more) break;
            RETURN_IF_ERROR(appender->Add(record));
        }
    } else {
        std::vector<Value> row;
        std::int64_t n = 0;
        for (const auto& operands : insert.values) {
            if (deadline.Expired()) return errors::Timeout(timeout_ms);
            row.clear();
            for (const sql::Operand& o : operands) {
                row.push_back(o.parameter >= 0 ? parameters[static_cast<std::size_t>(o.parameter)]
                                               : o.literal);
            }
            RETURN_IF_ERROR(convert_row(row, ++n, record));
            RETURN_IF_ERROR(appender->Add(record));
        }
    }
    if (deadline.Expired()) return errors::Timeout(timeout_ms);
    RETURN_IF_ERROR(appender->Commit());
    return appender->count();
}

}  // namespace jet
