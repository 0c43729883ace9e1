// JetWriter: writes a new Jet 3 or Jet 4 database file holding tables without indexes, row by
// row, in one pass. For test fixtures, samples and benchmarks: it never updates an existing file.
//
//   auto w = JetWriter::Create(base::Env::Default(), "out.mdb", {});
//   w->AddTable(u"食品カロリ表", {{u"番号", JetType::kLong}, {u"食品名", JetType::kText, 50}});
//   w->AddRow({base::Value::Int(1), base::Value::Text(u"精白米")});
//   w->Commit();
//
// The file is built under a temporary name beside the target (TARGET.mkmdb-part) and renamed into
// place by Commit; a writer destroyed before Commit, or a process killed before it, leaves the
// target as it was (missing, or the old file).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/Status.h"
#include "base/Value.h"
#include "tools/mkmdb/TableLayout.h"

namespace mkmdb {

struct WriterOptions {
    int version = 4;         // 3 or 4
    int code_page = 1252;    // of Jet 3 text (932 for Japanese); Jet 4 text is UCS-2
    bool overwrite = false;  // replace an existing file instead of refusing
    // Creation time in ms since 0001-01-01 (see jet/base/DateTime.h); the local time if unset.
    std::optional<std::int64_t> created_ms;
};

class JetWriter {
  public:
    static base::Result<std::unique_ptr<JetWriter>> Create(base::Env* env, const std::string& path,
                                                           const WriterOptions& options);
    ~JetWriter();
    JetWriter(const JetWriter&) = delete;
    JetWriter& operator=(const JetWriter&) = delete;

    // Starts a table (ending the one before). Names are unique, case-insensitively.
    base::Status AddTable(std::u16string name, std::vector<ColumnSpec> columns);
    // Appends a row to the current table: one value per column, as RowEncoder.h lists them.
    // A row that fails leaves the table as it was; *failed_column then receives the index of the
    // column whose value was refused (or RowEncoder::kNoColumn for the row as a whole).
    base::Status AddRow(const std::vector<base::Value>& row, std::size_t* failed_column = nullptr);
    // Rows added to the current table so far.
    std::uint64_t row_count() const;
    // Writes the catalogue and the header, makes the file durable and moves it into place.
    base::Status Commit();
    // Bytes of the file so far (pages allocated times page size).
    std::uint64_t size() const;

  private:
    struct State;
    explicit JetWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

}  // namespace mkmdb
