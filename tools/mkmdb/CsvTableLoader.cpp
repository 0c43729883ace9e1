// CsvTableLoader: header, then records converted cell by cell.
#include "tools/mkmdb/CsvTableLoader.h"

#include <vector>

#include "tools/mkmdb/CellParser.h"
#include "tools/mkmdb/CsvReader.h"
#include "tools/mkmdb/RowEncoder.h"

namespace mkmdb {

jet::Status CsvTableLoader::Load(jet::Env* env, const std::string& csv_path,
                                 const std::u16string& table, JetWriter& writer,
                                 std::uint64_t* rows) {
    *rows = 0;
    JET_ASSIGN_OR_RETURN(auto csv, CsvReader::Open(env, csv_path));
    std::vector<CsvField> fields;
    JET_ASSIGN_OR_RETURN(bool any, csv->Next(fields));
    if (!any) {
        return jet::Status(jet::Code::kSyntax,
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
    jet::Status added = writer.AddTable(table, std::move(specs));
    if (!added.ok()) return jet::Status(added.code(), csv_path + ": " + added.message());

    std::vector<jet::Value> values(columns.size());
    while (true) {
        JET_ASSIGN_OR_RETURN(bool more, csv->Next(fields));
        if (!more) break;
        if (fields.size() != columns.size()) {
            return csv->Error(jet::Code::kCountMismatch, csv->record_line(),
                              std::min(fields.size(), columns.size()) + 1,
                              "フィールドの数が " + std::to_string(fields.size()) +
                                  " です (見出しは " + std::to_string(columns.size()) + " 列)");
        }
        for (std::size_t i = 0; i < fields.size(); ++i) {
            auto v = ParseCell(columns[i], fields[i].text, fields[i].quoted);
            if (!v.ok()) {
                return csv->Error(v.status().code(), fields[i].line, i + 1,
                                  "列 \"" + jet::ToUtf8(columns[i].name) + "\" (" +
                                      TypeName(columns[i]) + "): " + v.status().message());
            }
            values[i] = std::move(v).value();
        }
        std::size_t failed = RowEncoder::kNoColumn;
        jet::Status s = writer.AddRow(values, &failed);
        if (!s.ok()) {
            const bool one = failed < columns.size();
            return csv->Error(s.code(), one ? fields[failed].line : csv->record_line(),
                              one ? failed + 1 : 1, s.message());
        }
        ++*rows;
    }
    return jet::Status::Ok();
}

}  // namespace mkmdb
