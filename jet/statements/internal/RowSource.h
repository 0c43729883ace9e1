// RowSource: the rows of the table a SELECT names, in a Jet file or a Paradox folder, as a
// stream of the selected columns. Used by INSERT … SELECT and by row-returning statements.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "jet/mdb/MdbDatabase.h"
#include "jet/sql/Ast.h"
#include "jet/statements/internal/TableAccess.h"
#include "provider/Provider.h"

namespace jet {

struct SourceColumn {
    provider::ColumnInfo info;
    base::ValueType value_type = base::ValueType::kNull;  // the type of the values it delivers
    std::string type_name;            // "Text(50)", "Long", "Alpha(20)", … for messages
    paradox::FieldDef paradox_field;  // for Paradox sources
};

class RowSource {
  public:
    virtual ~RowSource() = default;
    const std::vector<SourceColumn>& columns() const { return columns_; }
    const std::u16string& table_name() const { return table_name_; }
    // Fills `row` with one value per selected column and `bm` with the row's bookmark (Paradox)
    // or its position from 1 (Jet); false at the end, after which the table is released.
    virtual base::Result<bool> Next(provider::Row& row, provider::Bookmark& bm) = 0;
    // The next rows at once, as many calls of Next would give them: fills rows[0, n) and
    // bms[0, n) (bms.size() == rows.size()) and sets n. Fewer rows than asked for with Ok means
    // the end; a failure is returned with n the rows read before it.
    virtual base::Status NextRows(std::span<provider::Row> rows, std::span<provider::Bookmark> bms,
                                  std::size_t& n);
    // True once Next has returned false or failed: the table's file and lock are let go.
    virtual bool finished() const = 0;
    // The same rows as a scan in pieces that several threads can read at once; null when the
    // source cannot be read so (a Paradox table). For use instead of Next, not after it;
    // asking for them leaves Next where it was.
    virtual base::Result<std::unique_ptr<mdb::PiecedScan>> Pieces(std::uint32_t pages_per_piece) {
        (void)pages_per_piece;
        return std::unique_ptr<mdb::PiecedScan>();
    }
    // The number of rows the table said it held when it was opened (a hint for sizing buffers,
    // never trusted for the stream itself); -1 when the table does not say.
    std::int64_t expected_rows() const { return expected_rows_; }

  protected:
    std::vector<SourceColumn> columns_;
    std::u16string table_name_;
    std::int64_t expected_rows_ = -1;
};

// Opens the table of `select` with its column list (every column in table order for *); a
// column that the table lacks fails with kColumnNotFound naming both.
base::Result<std::unique_ptr<RowSource>> OpenRowSource(const TableAccess& access,
                                                       const sql::SelectStatement& select);

// The consumer's column description of a Paradox field.
SourceColumn DescribeParadoxField(const paradox::FieldDef& field, bool key);

}  // namespace jet
