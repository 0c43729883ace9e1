// CsvTableLoader: header, then records converted cell by cell.
#include "tools/mkmdb/CsvTableLoader.h"

#include <vector>

#include "tools/mkmdb/CellParser.h"
#include "tools/mkmdb/CsvReader.h"
#include "tools/mkmdb/RowEncoder.h"

namespace mkmdb {

// Turns one CSV file into one table of the writer. The first record becomes the column list, of
// which a local copy is kept because AddTable is given its own by move; then each record is
// converted cell by cell into a reused vector of values and passed to AddRow. The first error
// stops the load, with *rows holding the number of rows added so far.
base::Status CsvTableLoader::Load(base::Env* env, const std::string& csv_path,
                                  const std::u16string& table, JetWriter& writer,
                                  std::uint64_t* rows) {
    *rows = 0;
    ASSIGN_OR_RETURN(auto csv, CsvReader::Open(env, csv_path));
    std::vector<CsvField> fields;
    ASSIGN_OR_RETURN(bool any, csv->Next(fields));
    if (!any) {
        return base::Status(base::Code::kSyntax,
                            csv_path + ": 見出しの行 (\"列名:型\" の並び) がありません");
    }
    std::vector<ColumnSpec> columns;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto spec = ParseColumnHeader(fields[i].text);
        if (!spec.ok()) {
            return csv->Error(spec.status().code(), fields[i].line, i + 1, spec.status().message());
        }
        columns.push_back(std::move(spec).value());
    }
    std::vector<ColumnSpec> specs = columns;
    base::Status added = writer.AddTable(table, std::move(specs));
    if (!added.ok()) return base::Status(added.code(), csv_path + ": " + added.message());

    std::vector<base::Value> values(columns.size());
    while (true) {
        ASSIGN_OR_RETURN(bool more, csv->Next(fields));
        if (!more) break;
        // The error points at the first missing or extra field: with 3 columns and 5 fields it is
        // min(5, 3) + 1 = field 4, with 2 fields it is field 3.
        if (fields.size() != columns.size()) {
            return csv->Error(base::Code::kCountMismatch, csv->record_line(),
                              std::min(fields.size(), columns.size()) + 1,
                              "フィールドの数が " + std::to_string(fields.size()) +
                                  " です (見出しは " + std::to_string(columns.size()) + " 列)");
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            auto v = ParseCell(columns[i], fields[i].text, fields[i].quoted);
            if (!v.ok()) {
                return csv->Error(v.status().code(), fields[i].line, i + 1,
                                  "列「" + base::ToUtf8(columns[i].name) + "」(" +
                                      TypeName(columns[i]) + "): " + v.status().message());
            }
            values[i] = std::move(v).value();
        }
        std::size_t failed = RowEncoder::kNoColumn;
        base::Status s = writer.AddRow(values, &failed);
        if (!s.ok()) {
            // An index below the column count blames that field; other values blame the line where
            // the record starts and field 1.
            const bool one = failed < columns.size();
            return csv->Error(s.code(), one ? fields[failed].line : csv->record_line(),
                              one ? failed + 1 : 1, s.message());
        }
        ++*rows;
    }
    return base::Status::Ok();
}

}  // namespace mkmdb
