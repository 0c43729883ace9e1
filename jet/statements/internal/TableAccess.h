// TableAccess: finds and opens the tables a statement names — Paradox tables in the session's
// folder or in a folder named by IN, and Jet tables in a file named by IN — with the provider's
// messages for what is missing. Names are only ever used as names: a Paradox table name that
// could reach outside its folder is refused.
#pragma once

#include <memory>
#include <string>

#include "base/Env.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/sql/Ast.h"

namespace jet {

// kInvalidArgument for an empty name, one holding '/', '\' or NUL, or "." / "..".
base::Status CheckParadoxTableName(std::u16string_view name);

class TableAccess {
  public:
    TableAccess(base::Env* env, std::string session_folder)
        : env_(env), folder_(std::move(session_folder)) {}

    base::Env* env() const { return env_; }
    // The folder of a Paradox table reference (the session's, or the IN folder as given).
    std::string FolderOf(const sql::TableRef& ref) const;

    // Opens a Paradox table; kNotFound names the folder or the table.
    base::Result<std::unique_ptr<paradox::Table>> OpenParadox(const sql::TableRef& ref,
                                                              paradox::Table::Access access) const;
    // Opens the Jet file of a reference with kJetFile source; kNotFound names the file.
    base::Result<std::unique_ptr<mdb::Database>> OpenJet(const sql::TableRef& ref) const;
    // The folder must exist (for CREATE and DROP).
    base::Status CheckFolder(const std::string& folder) const;

    // True when both references reach the same Paradox table (its .DB file).
    bool SameParadoxTable(const sql::TableRef& a, const sql::TableRef& b) const;

  private:
    base::Env* env_;
    std::string folder_;
};

}  // namespace jet
