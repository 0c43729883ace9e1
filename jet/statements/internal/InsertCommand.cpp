// INSERT: column matching, type checks, then the streaming copy into one append batch.
#include "jet/statements/internal/InsertCommand.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "base/JetName.h"
#include "base/TextCodec.h"
#include "base/ValueText.h"
#include "jet/statements/internal/BatchedRows.h"
#include "jet/statements/internal/ConvertedRows.h"
#include "jet/statements/internal/DirectEncoding.h"
#include "jet/statements/internal/JetErrors.h"
#include "jet/statements/internal/PiecewiseRows.h"
#include "jet/statements/internal/RowSource.h"
#include "jet/statements/internal/ValueConverter.h"

namespace jet {
using base::Env;
using base::JetNamesEqual;
using base::Result;
using base::Status;
using base::TextCodec;
using base::Value;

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
// A Jet table of fewer pieces is copied on the statement's own thread even where there are
// processors to spare: starting the workers and giving each its memory costs about what they
// save on a table this small (measured on 15 processors, the food table with its rows encoded as
// read: 10,000 rows, 15 pieces, 10.5 ms in line against 10.2 ms with workers, on two thirds of the
// processor time and 1.4 MiB less memory; 20,000 rows, 28 pieces, 13.1 against 11.9 ms).
constexpr std::size_t kThreadedPieces = 16;
// Records encoded on the statement's own thread handed to the appender at a time.
constexpr std::size_t kRunRecords = 256;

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

using ConvertRow = std::function<Status(std::vector<Value>&, std::int64_t, paradox::Record&)>;

// The copy on the statement's own thread (one processor, or rows given as VALUES): each row
// read, converted and encoded in turn, the records handed to the appender in runs. A row the
// encoder refuses goes to Add on its own, which refuses it with its number.
Status CopyInLine(const std::function<Result<bool>(std::vector<Value>&)>& next,
                  const ConvertRow& convert, const DirectEncoding& direct,
                  paradox::Appender& appender, paradox::Record& record, Deadline& deadline,
                  std::int64_t timeout_ms) {
    std::unique_ptr<paradox::RecordEncoder> encoder = appender.MakeEncoder();
    const std::size_t size = encoder ? encoder->record_size() : 0;
    std::vector<std::uint8_t> run(size * kRunRecords);
    std::size_t count = 0;
    auto flush = [&] {
        const std::size_t n = count;
        count = 0;
        return n > 0 ? appender.AddEncoded(run.data(), n) : Status::Ok();
    };
    std::vector<Value> row;
    for (std::int64_t n = 1;; ++n) {
        if (deadline.ExpiredEvery256()) return errors::Timeout(timeout_ms);
        // The rows before a failure go in first, so that a failure among them comes first.
        Result<bool> more = next(row);
        if (!more.ok()) {
            RETURN_IF_ERROR(flush());
            return more.status();
        }
        if (!*more) break;
        if (encoder && direct.useful() && direct.Encode(*encoder, row, run.data() + count * size)) {
            if (++count == kRunRecords) RETURN_IF_ERROR(flush());
            continue;
        }
        if (Status s = convert(row, n, record); !s.ok()) {
            RETURN_IF_ERROR(flush());
            return s;
        }
        if (encoder && encoder->Encode(record, run.data() + count * size).ok()) {
            if (++count == kRunRecords) RETURN_IF_ERROR(flush());
            continue;
        }
        RETURN_IF_ERROR(flush());
        RETURN_IF_ERROR(appender.Add(record));
    }
    return flush();
}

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

    // The rows whose values the conversion would leave as they are go to the encoder as read.
    std::vector<DirectEncoding::Column> direct_columns;
    for (const Pair& p : pairs) {
        direct_columns.push_back(
            {p.source, p.target, p.converter.KeptType(), p.converter.primary_key()});
    }
    const DirectEncoding direct(std::move(direct_columns), schema.fields.size());

    ASSIGN_OR_RETURN(auto appender, target->BeginAppend());
    paradox::Record record(schema.fields.size());
    // Converts one row; `in` is untouched on failure, so the message shows the value as read.
    // The pairs are held by value: each thread that converts gets a copy of its own.
    ConvertRow convert_row = [pairs, &schema, &target_name](
                                 std::vector<Value>& values, std::int64_t n,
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
    // How the rows travel: pieces of a Jet table read, converted and encoded by workers
    // (threaded); read ahead on one thread and converted on another (two threads); or all on
    // this thread, where the process has one processor, for a small table, or for VALUES (in
    // line).
    Env& env = *access.env();
    bool threads = env.Processors() > 1;
    std::unique_ptr<mdb::PiecedScan> pieces;
    if (source && threads) {
        // The pieces tell the table's size; a small table is read through the source itself,
        // as on one processor. A source that cannot be encoded apart only asks for the size:
        // its stream does not need the pieces, so their failure is not its own.
        const bool apart = CanEncodeApart(*source, *appender);
        Result<std::unique_ptr<mdb::PiecedScan>> got = source->Pieces(kPagesPerPiece);
        if (!got.ok() && apart) return got.status();
        if (got.ok()) pieces = std::move(*got);
        if (pieces && pieces->piece_count() < kThreadedPieces) threads = false;
        if (!threads || !apart) pieces.reset();
    }
    if (pieces) {
        // This thread only puts the finished records in place.
        const std::size_t source_columns = source->columns().size();
        source.reset();
        PiecewiseRows rows(
            std::move(pieces), source_columns, schema.fields.size(), convert_row,
            [&appender] { return appender->MakeEncoder(); }, env, 0,
            direct.useful() ? &direct : nullptr);
        PiecewiseRows::Run run;
        while (true) {
            if (deadline.Expired()) return errors::Timeout(timeout_ms);
            ASSIGN_OR_RETURN(bool more, rows.Next(&run, record));
            if (!more) break;
            RETURN_IF_ERROR(run.records ? appender->AddEncoded(run.records, run.count)
                                        : appender->Add(record));
        }
    } else if (source && threads) {
        // From here on the source and the converters belong to the stream's threads; this
        // thread only writes.
        ConvertedRows rows(std::move(source), schema.fields.size(), convert_row, env);
        while (true) {
            if (deadline.ExpiredEvery256()) return errors::Timeout(timeout_ms);
            ASSIGN_OR_RETURN(bool more, rows.Next(record));
            if (!more) break;
            RETURN_IF_ERROR(appender->Add(record));
        }
    } else if (source) {
        std::vector<std::vector<Value>> batch(kRowBatch);
        std::vector<std::uint64_t> bookmarks(kRowBatch);
        BatchedRows rows([&](std::span<std::vector<Value>> into,
                             std::size_t& n) { return source->NextRows(into, bookmarks, n); },
                         batch);
        RETURN_IF_ERROR(CopyInLine([&](std::vector<Value>& row) { return rows.Next(row); },
                                   convert_row, direct, *appender, record, deadline, timeout_ms));
    } else {
        auto values = insert.values.begin();
        RETURN_IF_ERROR(CopyInLine(
            [&](std::vector<Value>& row) -> Result<bool> {
                if (values == insert.values.end()) return false;
                row.clear();
                for (const sql::Operand& o : *values++) {
                    row.push_back(o.parameter >= 0
                                      ? parameters[static_cast<std::size_t>(o.parameter)]
                                      : o.literal);
                }
                return true;
            },
            convert_row, direct, *appender, record, deadline, timeout_ms));
    }
    if (deadline.Expired()) return errors::Timeout(timeout_ms);
    RETURN_IF_ERROR(appender->Commit());
    return appender->count();
}

}  // namespace jet
