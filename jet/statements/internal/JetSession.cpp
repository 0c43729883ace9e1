// The Jet provider's session: parses each statement and runs it over the Paradox folder.
#include "jet/statements/internal/JetSession.h"

#include "base/TextCodec.h"
#include "jet/sql/Parser.h"
#include "jet/statements/internal/Deadline.h"
#include "jet/statements/internal/InsertCommand.h"
#include "jet/statements/internal/JetErrors.h"
#include "jet/statements/internal/RowSource.h"
#include "jet/statements/internal/SchemaFromCreate.h"
#include "jet/statements/internal/SelectRowset.h"
#include "jet/statements/internal/TableAccess.h"

namespace jet {
using base::Code;
using base::Env;
using base::Result;
using base::Status;

namespace {

using provider::CommandOptions;
using provider::CommandResult;

CommandResult Affected(std::int64_t n) {
    CommandResult r;
    r.rows_affected = n;
    return r;
}

class JetSession final : public provider::ISession {
  public:
    JetSession(Env* env, JetDataSourceSettings settings)
        : access_(env, settings.folder), read_only_(settings.read_only) {}

    Result<CommandResult> Execute(std::u16string_view text,
                                  const CommandOptions& options) override {
        Deadline deadline(options.timeout);
        ASSIGN_OR_RETURN(sql::Statement stmt, sql::Parse(text));
        const std::int64_t limit_ms = options.timeout.count();
        return std::visit(
            [&](auto& s) -> Result<CommandResult> { return Run(s, options, deadline, limit_ms); },
            stmt);
    }

  private:
    Status CheckWritable(const sql::TableRef& ref) const {
        if (ref.source.kind == sql::Source::Kind::kJetFile)
            return errors::JetWriteUnsupported(ref.name, base::ToUtf8(ref.source.path));
        if (read_only_) return errors::ReadOnlyDataSource();
        return Status::Ok();
    }

    Result<CommandResult> Run(sql::SelectStatement& s, const CommandOptions&, Deadline& deadline,
                              std::int64_t limit_ms) {
        ASSIGN_OR_RETURN(auto source, OpenRowSource(access_, s));
        if (deadline.Expired()) return errors::Timeout(limit_ms);
        // A row change writes whole records: only SELECT * of a Paradox table gives them.
        const bool updatable =
            !read_only_ && s.star && s.from.source.kind != sql::Source::Kind::kJetFile;
        CommandResult r;
        r.rowset = MakeSelectRowset(access_, s.from, std::move(source), updatable);
        return r;
    }

    Result<CommandResult> Run(sql::InsertStatement& s, const CommandOptions& options,
                              Deadline& deadline, std::int64_t limit_ms) {
        RETURN_IF_ERROR(CheckWritable(s.target));
        ASSIGN_OR_RETURN(std::int64_t n,
                         RunInsert(access_, s, options.parameters, deadline, limit_ms));
        return Affected(n);
    }

    Result<CommandResult> Run(sql::DeleteStatement& s, const CommandOptions&, Deadline& deadline,
                              std::int64_t limit_ms) {
        RETURN_IF_ERROR(CheckWritable(s.table));
        ASSIGN_OR_RETURN(auto table, access_.OpenParadox(s.table, paradox::Table::Access::kWrite));
        if (deadline.Expired()) return errors::Timeout(limit_ms);
        ASSIGN_OR_RETURN(std::int64_t n, table->DeleteAll());
        return Affected(n);
    }

    Result<CommandResult> Run(sql::CreateTableStatement& s, const CommandOptions&, Deadline&,
                              std::int64_t) {
        RETURN_IF_ERROR(CheckWritable(s.table));
        RETURN_IF_ERROR(CheckParadoxTableName(s.table.name));
        const std::string folder = access_.FolderOf(s.table);
        RETURN_IF_ERROR(access_.CheckFolder(folder));
        ASSIGN_OR_RETURN(paradox::TableSchema schema, SchemaFromCreate(s));
        RETURN_IF_ERROR(paradox::Table::Create(access_.env(), folder, s.table.name, schema));
        return Affected(0);
    }

    Result<CommandResult> Run(sql::DropTableStatement& s, const CommandOptions&, Deadline&,
                              std::int64_t) {
        RETURN_IF_ERROR(CheckWritable(s.table));
        RETURN_IF_ERROR(CheckParadoxTableName(s.table.name));
        const std::string folder = access_.FolderOf(s.table);
        RETURN_IF_ERROR(access_.CheckFolder(folder));
        Status st = paradox::Table::Drop(access_.env(), folder, s.table.name);
        if (st.code() == Code::kNotFound) return errors::TableMissingInFolder(s.table.name, folder);
        RETURN_IF_ERROR(st);
        return Affected(0);
    }

    TableAccess access_;
    bool read_only_;
};

}  // namespace

std::unique_ptr<provider::ISession> MakeJetSession(Env* env, JetDataSourceSettings settings) {
    return std::make_unique<JetSession>(env, std::move(settings));
}

}  // namespace jet
