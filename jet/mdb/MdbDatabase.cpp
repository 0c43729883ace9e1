// The Jet database: catalogue lookups and the entry points of the reader.
#include "jet/mdb/MdbDatabase.h"

#include "jet/base/TextCodec.h"
#include "jet/mdb/Catalog.h"
#include "jet/mdb/JetFile.h"
#include "jet/mdb/JetName.h"
#include "jet/mdb/TableCursor.h"
#include "jet/mdb/TableDef.h"
#include "jet/mdb/UsageMap.h"

namespace jet::mdb {

namespace {

class JetDatabase final : public Database {
  public:
    JetDatabase(std::shared_ptr<JetFile> file, std::vector<CatalogEntry> tables)
        : file_(std::move(file)), tables_(std::move(tables)) {}

    int jet_version() const override { return file_->format().version; }

    Result<std::vector<std::u16string>> TableNames() override {
        std::vector<std::u16string> out;
        out.reserve(tables_.size());
        for (const CatalogEntry& e : tables_) out.push_back(e.name);
        return out;
    }

    Result<std::vector<ColumnDef>> Columns(const std::u16string& table) override {
        JET_ASSIGN_OR_RETURN(TableDef def, Definition(table));
        std::vector<ColumnDef> out;
        out.reserve(def.columns.size());
        for (const ColumnLayout& c : def.columns) out.push_back(c.def);
        return out;
    }

    Result<std::unique_ptr<RowCursor>> Scan(const std::u16string& table,
                                            const std::vector<int>& columns) override {
        JET_ASSIGN_OR_RETURN(TableDef def, Definition(table));
        for (int k : columns) {
            if (k < 0 || static_cast<std::size_t>(k) >= def.columns.size()) {
                return Status(Code::kInvalidArgument, "テーブル \"" + ToUtf8(table) +
                                                          "\" に列番号 " + std::to_string(k) +
                                                          " の列はありません");
            }
        }
        const std::string name = ToUtf8(table);
        JET_ASSIGN_OR_RETURN(std::vector<std::uint32_t> pages,
                             ReadUsageMap(file_->pages(), file_->format(), def.used_pages,
                                          "テーブル \"" + name + "\""));
        JET_ASSIGN_OR_RETURN(
            std::unique_ptr<TableCursor> cursor,
            TableCursor::Make(file_, std::move(def), columns, std::move(pages), name));
        return std::unique_ptr<RowCursor>(std::move(cursor));
    }

  private:
    Result<TableDef> Definition(const std::u16string& table) {
        for (const CatalogEntry& e : tables_) {
            if (!JetNamesEqual(e.name, table)) continue;
            JET_ASSIGN_OR_RETURN(std::unique_ptr<TextCodec> codec, file_->MakeCodec());
            JetTextDecoder names(codec.get());
            return ReadTableDef(file_->pages(), file_->format(), e.tdef_page, names,
                                ToUtf8(e.name));
        }
        return Status(Code::kNotFound, "Jet データベース ファイル \"" + file_->path() +
                                           "\" にテーブル \"" + ToUtf8(table) + "\" がありません");
    }

    std::shared_ptr<JetFile> file_;
    std::vector<CatalogEntry> tables_;
};

}  // namespace

Result<std::unique_ptr<Database>> Database::Open(Env* env, const std::string& path) {
    JET_ASSIGN_OR_RETURN(std::shared_ptr<JetFile> file, JetFile::Open(env, path));
    JET_ASSIGN_OR_RETURN(std::vector<CatalogEntry> tables, ReadUserTables(file));
    return std::unique_ptr<Database>(new JetDatabase(std::move(file), std::move(tables)));
}

}  // namespace jet::mdb
