// TableCursor: streams the rows of one table in storage order (the pages of its usage map in
// ascending order, the rows of each page in slot order), decoding only the requested columns.
// Reads a few pages at a time, so memory does not grow with the table. At the end it checks that
// it has seen exactly as many rows as the table definition records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/mdb/internal/JetFile.h"
#include "jet/mdb/internal/MdbErrors.h"
#include "jet/mdb/internal/RowCracker.h"
#include "jet/mdb/internal/TableDef.h"
#include "jet/mdb/internal/ValueDecoder.h"

namespace jet::mdb {

class TableCursor final : public RowCursor {
  public:
    // `columns` index def.columns (already checked by the caller); `pages` comes from the table's
    // usage map; `table` names the table in messages. A cursor over only some of the table's
    // pages (`whole_table` false) leaves the row-count check to its caller (RowCountStatus).
    static base::Result<std::unique_ptr<TableCursor>> Make(std::shared_ptr<JetFile> file,
                                                           TableDef def, std::vector<int> columns,
                                                           std::vector<std::uint32_t> pages,
                                                           std::string table,
                                                           bool whole_table = true);
    TableCursor(const TableCursor&) = delete;
    TableCursor& operator=(const TableCursor&) = delete;

    // After a failure, every further call returns the same failure.
    base::Result<bool> Next(std::vector<base::Value>& row) override;
    base::Status NextRows(std::span<std::vector<base::Value>> rows, std::size_t& n) override;

  private:
    TableCursor(std::shared_ptr<JetFile> file, TableDef def, std::vector<int> columns,
                std::vector<std::uint32_t> pages, std::string table, const base::TextCodec* codec,
                bool whole_table);
    base::Result<bool> Step(std::vector<base::Value>& row);
    // Moves to the next page of the table that is one of its data pages; false at the end.
    base::Result<bool> NextPage();
    // Finds the row that an overflow slot points to (following further moves, a few at most).
    base::Status FollowOverflow(const std::uint8_t* slot_row, std::uint32_t len,
                                const std::uint8_t** row, std::uint32_t* row_len);
    base::Status RowError(std::string_view what) const;
    base::Status RowError(errors::Fault fault) const;
    base::Status ColumnError(const ColumnLayout& c, std::string_view what) const;

    std::shared_ptr<JetFile> file_;
    const JetFormat& f_;
    TableDef def_;
    std::vector<const ColumnLayout*> wanted_;
    std::vector<std::uint32_t> pages_;
    std::string table_;
    const base::TextCodec* codec_;  // null for Jet 4
    RowCracker cracker_;
    ValueDecoder decoder_;

    std::vector<std::uint8_t> buffer_;  // pages_[read_first_ .. read_first_ + read_count_)
    std::size_t read_first_ = 0;
    std::size_t read_count_ = 0;
    std::size_t next_page_ = 0;  // index into pages_ of the page after the current one
    const std::uint8_t* page_ = nullptr;
    std::uint32_t page_no_ = 0;
    std::uint32_t slot_ = 0;
    std::uint32_t slot_count_ = 0;
    std::vector<std::uint8_t> overflow_;  // the page an overflow slot points to
    std::string moved_;                   // where the current row was moved to, for messages
    std::uint64_t rows_seen_ = 0;
    bool whole_table_;
    bool done_ = false;
    base::Status failed_;
};

// Ok when `seen` rows were read of a table whose definition records `expected`; kCorrupt
// naming the file and the table otherwise.
base::Status RowCountStatus(const std::string& path, const std::string& table,
                            std::uint64_t expected, std::uint64_t seen);

}  // namespace jet::mdb
