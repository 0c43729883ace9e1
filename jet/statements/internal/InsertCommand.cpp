// INSERT: its plan (column matching and type checks), then the copy into one append batch.
#include "jet/statements/internal/InsertCommand.h"

#include <algorithm>
#include <memory>

#include "base/JetName.h"
#include "base/TextCodec.h"
#include "jet/statements/internal/CopyPlan.h"
#include "jet/statements/internal/CopyRunner.h"
#include "jet/statements/internal/CopySource.h"
#include "jet/statements/internal/JetErrors.h"
#include "jet/statements/internal/RowSource.h"

namespace jet {
using base::Env;
using base::JetNamesEqual;
using base::Result;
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
// save on a table this small.
constexpr std::size_t kThreadedPieces = 16;
// More workers than this only wait on each other for the one thread placing their records.
constexpr int kMaxWorkers = 8;

// What an INSERT reads and where it goes, found and checked before the first row is read.
struct InsertPlan {
    std::unique_ptr<paradox::Table> target;
    std::unique_ptr<RowSource> source;  // null for VALUES
    CopyPlan copy;
};

Result<InsertPlan> PlanInsert(const TableAccess& access, const sql::InsertStatement& insert,
                              const std::vector<Value>& parameters) {
    const sql::TableRef& target_ref = insert.target;
    if (target_ref.source.kind == sql::Source::Kind::kJetFile) {
        return errors::JetWriteUnsupported(target_ref.name, base::ToUtf8(target_ref.source.path));
    }
    if (insert.parameter_count > static_cast<int>(parameters.size())) {
        return errors::MissingParameter(static_cast<int>(parameters.size()));
    }
    InsertPlan plan;
    ASSIGN_OR_RETURN(plan.target, access.OpenParadox(target_ref, paradox::Table::Access::kWrite));
    const paradox::TableSchema& schema = plan.target->schema();
    const std::u16string& target_name = target_ref.name;

    std::vector<int> targets;
    if (insert.select) {
        if (access.SameParadoxTable(target_ref, insert.select->from)) {
            return errors::InsertIntoItself(target_name);
        }
        ASSIGN_OR_RETURN(plan.source, OpenRowSource(access, *insert.select));
        const auto& cols = plan.source->columns();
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
    ASSIGN_OR_RETURN(plan.copy, PlanCopy(schema, target_name, targets,
                                         plan.source ? &plan.source->columns() : nullptr,
                                         plan.source ? plan.source->table_name() : u""));
    return plan;
}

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

// The rows to copy, and how many threads carry them: the pieces of a Jet table on several
// workers where there are processors and enough pieces and the rows can be encoded apart;
// otherwise the source read as a whole on the statement's own thread.
struct SourceAndWorkers {
    std::unique_ptr<CopySource> rows;
    int workers = 1;
};

Result<SourceAndWorkers> ChooseSourceAndWorkers(InsertPlan& plan,
                                                const sql::InsertStatement& insert,
                                                const std::vector<Value>& parameters,
                                                paradox::Appender& appender, Env& env) {
    SourceAndWorkers chosen;
    if (!plan.source) {
        chosen.rows = CopySourceOfValues(insert.values, parameters);
        return chosen;
    }
    if (env.Processors() > 1 && CanEncodeApart(*plan.source, appender)) {
        ASSIGN_OR_RETURN(std::unique_ptr<mdb::PiecedScan> pieces,
                         plan.source->Pieces(kPagesPerPiece));
        if (pieces && pieces->piece_count() >= kThreadedPieces) {
            chosen.workers = std::min(env.Processors(), kMaxWorkers);
            chosen.rows = CopySourceOfPieces(std::move(pieces));
            plan.source.reset();  // the pieces read the table on their own
            return chosen;
        }
    }
    chosen.rows = CopySourceOfRows(std::move(plan.source));
    return chosen;
}

}  // namespace

Result<std::int64_t> RunInsert(const TableAccess& access, const sql::InsertStatement& insert,
                               const std::vector<Value>& parameters, Deadline& deadline,
                               std::int64_t timeout_ms) {
    ASSIGN_OR_RETURN(InsertPlan plan, PlanInsert(access, insert, parameters));
    ASSIGN_OR_RETURN(auto appender, plan.target->BeginAppend());
    {
        ASSIGN_OR_RETURN(SourceAndWorkers chosen, ChooseSourceAndWorkers(plan, insert, parameters,
                                                                         *appender, *access.env()));
        CopyRunner runner(plan.copy, *chosen.rows, *appender, *access.env(), chosen.workers);
        RETURN_IF_ERROR(runner.Run(deadline, timeout_ms));
    }
    if (deadline.Expired()) return errors::Timeout(timeout_ms);
    RETURN_IF_ERROR(appender->Commit());
    return appender->count();
}

}  // namespace jet
