// The Jet database: catalogue lookups and the entry points of the reader.
#include "jet/mdb/MdbDatabase.h"

#include <algorithm>

#include "base/JetName.h"
#include "base/TextCodec.h"
#include "jet/mdb/internal/Catalog.h"
#include "jet/mdb/internal/JetFile.h"
#include "jet/mdb/internal/MdbErrors.h"
#include "jet/mdb/internal/TableCursor.h"
#include "jet/mdb/internal/TableDef.h"
#include "jet/mdb/internal/UsageMap.h"

namespace jet::mdb {
using base::Env;
using base::JetNamesEqual;
using base::Result;
using base::Status;
using base::TextCodec;
using base::ToUtf8;

namespace {

class JetPiecedScan final : public PiecedScan {
  public:
    JetPiecedScan(std::shared_ptr<JetFile> file, TableDef def, std::vector<int> columns,
                  std::vector<std::uint32_t> pages, std::string table, std::uint32_t per_piece)
        : file_(std::move(file)),
          def_(std::move(def)),
          columns_(std::move(columns)),
          pages_(std::move(pages)),
          table_(std::move(table)),
          per_piece_(per_piece < 1 ? 1 : per_piece) {}

    // Rounds up: 10 pages at 4 a piece give 13 / 4 = 3 pieces. The constructor raises a per_piece
    // of 0 to 1, which keeps the division defined. A table without pages has no pieces.
    std::size_t piece_count() const override {
        return (pages_.size() + per_piece_ - 1) / per_piece_;
    }

    // A piece's cursor leaves the row count alone: the definition's count is of the whole table,
    // which only the sum over every piece can meet (CheckRowCount).
    Result<std::unique_ptr<RowCursor>> OpenPiece(std::size_t k) const override {
        if (k >= piece_count()) {
            return errors::NoSuchPiece(table_, k);
        }
        const std::size_t first = k * per_piece_;
        const std::size_t last = std::min(pages_.size(), first + per_piece_);
        std::vector<std::uint32_t> pages(pages_.begin() + static_cast<std::ptrdiff_t>(first),
                                         pages_.begin() + static_cast<std::ptrdiff_t>(last));
        ASSIGN_OR_RETURN(std::unique_ptr<TableCursor> cursor,
                         TableCursor::Make(file_, def_, columns_, std::move(pages), table_,
                                           /*whole_table=*/false));
        return std::unique_ptr<RowCursor>(std::move(cursor));
    }

    // The caller has to add up the rows, because no piece knows what the others returned.
    Status CheckRowCount(std::uint64_t rows) const override {
        return RowCountStatus(file_->path(), table_, def_.row_count, rows);
    }

  private:
    std::shared_ptr<JetFile> file_;
    TableDef def_;
    std::vector<int> columns_;
    std::vector<std::uint32_t> pages_;
    std::string table_;
    std::size_t per_piece_;
};

class JetDatabase final : public Database {
  public:
    // The table list is fixed from here on; no method changes it.
    JetDatabase(std::shared_ptr<JetFile> file, std::vector<CatalogEntry> tables)
        : file_(std::move(file)), tables_(std::move(tables)) {}

    int jet_version() const override { return file_->format().version; }

    Result<std::vector<std::u16string>> TableNames() override {
        std::vector<std::u16string> out;
        out.reserve(tables_.size());
        for (const CatalogEntry& e : tables_) out.push_back(e.name);
        return out;
    }

    // The position of a column in this result is the index that Scan and ScanInPieces accept.
    Result<std::vector<ColumnDef>> Columns(const std::u16string& table) override {
        ASSIGN_OR_RETURN(TableDef def, Definition(table));
        std::vector<ColumnDef> out;
        out.reserve(def.columns.size());
        for (const ColumnLayout& c : def.columns) out.push_back(c.def);
        return out;
    }

    Result<std::unique_ptr<RowCursor>> Scan(const std::u16string& table,
                                            const std::vector<int>& columns) override {
        ASSIGN_OR_RETURN(TableDef def, Definition(table));
        RETURN_IF_ERROR(CheckColumns(def, table, columns));
        const std::string name = ToUtf8(table);
        // The definition has to be used here before it is moved into the cursor below.
        ASSIGN_OR_RETURN(std::vector<std::uint32_t> pages, DataPages(def, name));
        ASSIGN_OR_RETURN(std::unique_ptr<TableCursor> cursor,
                         TableCursor::Make(file_, std::move(def), columns, std::move(pages), name));
        return std::unique_ptr<RowCursor>(std::move(cursor));
    }

    Result<std::unique_ptr<PiecedScan>> ScanInPieces(const std::u16string& table,
                                                     const std::vector<int>& columns,
                                                     std::uint32_t pages_per_piece) override {
        ASSIGN_OR_RETURN(TableDef def, Definition(table));
        RETURN_IF_ERROR(CheckColumns(def, table, columns));
        std::string name = ToUtf8(table);
        ASSIGN_OR_RETURN(std::vector<std::uint32_t> pages, DataPages(def, name));
        // A piece cursor cannot fail later for want of a codec if there is one now.
        RETURN_IF_ERROR(file_->Codec().status());
        return std::unique_ptr<PiecedScan>(new JetPiecedScan(
            file_, std::move(def), columns, std::move(pages), std::move(name), pages_per_piece));
    }

  private:
    static Status CheckColumns(const TableDef& def, const std::u16string& table,
                               const std::vector<int>& columns) {
        for (int k : columns) {
            if (k < 0 || static_cast<std::size_t>(k) >= def.columns.size()) {
                return errors::NoSuchColumn(table, k);
            }
        }
        return Status::Ok();
    }

    // The pages of the table's usage map, in ascending order.
    Result<std::vector<std::uint32_t>> DataPages(const TableDef& def, const std::string& name) {
        return ReadUsageMap(file_->pages(), file_->format(), def.used_pages,
                            errors::TableLabel(name));
    }

    // Names are matched as Jet matches them, not byte for byte, so that a statement finds the
    // table however it writes the name's case; messages name the table as the file spells it.
    Result<TableDef> Definition(const std::u16string& table) {
        for (const CatalogEntry& e : tables_) {
            if (!JetNamesEqual(e.name, table)) continue;
            ASSIGN_OR_RETURN(const TextCodec* codec, file_->Codec());
            JetTextDecoder names(codec);
            return ReadTableDef(file_->pages(), file_->format(), e.tdef_page, names,
                                ToUtf8(e.name));
        }
        return errors::TableMissing(file_->path(), table);
    }

    std::shared_ptr<JetFile> file_;
    std::vector<CatalogEntry> tables_;
};

}  // namespace

Result<std::unique_ptr<Database>> Database::Open(Env* env, const std::string& path) {
    ASSIGN_OR_RETURN(std::shared_ptr<JetFile> file, JetFile::Open(env, path));
    // The catalogue is read before the file is moved into the database; if this fails, no database
    // is created.
    ASSIGN_OR_RETURN(std::vector<CatalogEntry> tables, ReadUserTables(file));
    return std::unique_ptr<Database>(new JetDatabase(std::move(file), std::move(tables)));
}

}  // namespace jet::mdb
