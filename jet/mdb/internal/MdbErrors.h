// MdbErrors: the Jet reader's Japanese messages, so that every one names the file, the table, the
// column and the place inside the file in the same words (テーブル, 列, names and paths in 「」).
// `table` is a table's name in UTF-8; `where` is a place that a *Place function names.
//
// The checks on the scan's fast path (a page's row directory, a row's framing, the row a pointer
// names) return a Fault, a byte that costs one compare where every row passes; the message that
// places it is built only when one fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Status.h"

namespace jet::mdb::errors {

enum class Fault : std::uint8_t {
    kNone = 0,
    // A page's row directory and the rows it points to.
    kTooManyRows,
    kRowOutsidePage,
    kNotADataPage,
    kNoRowThere,
    kRowDeleted,
    // A row's framing.
    kRowTooShort,
    kColumnCountMismatch,
    kVariableTableOutsideRow,
    kDataEndOutsideRow,
    kVariableColumnOutsideRow,
    kFixedColumnOutsideRow,
    // A row moved to another page.
    kMovePointerTooShort,
    kMovedOutOfTable,
    kMoveLoop,
};

// The words of a fault as a message's detail ("" for kNone).
std::string_view Describe(Fault fault);

// kCorrupt: "the Jet file <path> is damaged: <what>".
base::Status CorruptFile(const std::string& path, const std::string& what);
// The same, with the page at fault named before `what`.
base::Status CorruptPage(const std::string& path, std::uint32_t page, Fault fault);

// The names as the details of messages give them: テーブル「t」, 列「c」.
std::string TableLabel(const std::string& table);
std::string ColumnLabel(std::u16string_view column);

// Opening the file.
// kCorrupt: a file that is empty, that does not start with a Jet file's signature, or that
// breaks off (after `bytes`) before the end of the header.
base::Status EmptyFile(const std::string& path);
base::Status NotAJetFile(const std::string& path);
base::Status HeaderTooShort(const std::string& path, std::size_t bytes);
base::Status IsAFolder(const std::string& path);
// kIoError: the file is there, but the process may not read it, or may not enter a folder on the
// way to it.
base::Status FileNotReadable(const std::string& path);
base::Status FolderNotSearchable(const std::string& path, const std::string& folder);
base::Status UnsupportedVersion(const std::string& path, int version);
base::Status UnsupportedCodePage(const std::string& path, const base::Status& why);
base::Status NotWholePages(const std::string& path, std::uint64_t size);
base::Status NoSystemTable(const std::string& path);
base::Status PageOutsideFile(const std::string& path, std::uint32_t page, std::uint32_t page_count);
base::Status FileEndsInPage(const std::string& path, std::uint32_t page);
base::Status CatalogColumnsMissing(const std::string& path);

// What the caller asks for.
base::Status TableMissing(const std::string& path, std::u16string_view table);
base::Status NoSuchColumn(std::u16string_view table, int column);
base::Status NoSuchPiece(const std::string& table, std::size_t piece);

// A table's definition pages; `where` is DefinitionPlace's.
std::string DefinitionPlace(const std::string& table, std::uint32_t page);
base::Status NotADefinitionPage(const std::string& path, const std::string& where);
base::Status DefinitionLoop(const std::string& path, const std::string& where);
base::Status NotADefinitionSequel(const std::string& path, const std::string& where,
                                  std::uint32_t page);
base::Status TooManyColumns(const std::string& path, const std::string& where,
                            std::uint32_t columns);
base::Status ColumnNameCut(const std::string& path, const std::string& where);
base::Status BadColumnName(const std::string& path, const std::string& where,
                           const base::Status& why);
base::Status VariableColumnsMismatch(const std::string& path, const std::string& where,
                                     std::uint32_t recorded, std::uint32_t defined);
base::Status ColumnSizeMismatch(const std::string& path, const std::string& where,
                                std::u16string_view column, std::uint32_t size);
base::Status ColumnNumberOutOfRange(const std::string& path, const std::string& where,
                                    std::u16string_view column);

// A usage map (the list of a table's pages); `where` is UsageMapPlace's, `what` names the table
// whose map it is.
std::string UsageMapPlace(const std::string& what, std::uint32_t page);
base::Status BadUsageMap(const std::string& path, const std::string& where, Fault fault);
base::Status UsageMapPastFile(const std::string& path, const std::string& where);
base::Status NotAMapPage(const std::string& path, const std::string& where, std::uint32_t page);
base::Status UnknownMapKind(const std::string& path, const std::string& where, int kind);

// A row of a table: on `page` at `slot`, `moved` saying where it was moved to (MovedPlace, or
// empty); `what` is a Fault's words or a column's detail.
std::string MovedPlace(std::uint32_t page, std::uint32_t row);
base::Status CorruptRow(const std::string& path, const std::string& table, std::uint32_t page,
                        std::uint32_t slot, const std::string& moved, std::string_view what);
// kCorrupt: a table whose rows are not as many as its definition says.
base::Status RowCountMismatch(const std::string& path, const std::string& table,
                              std::uint64_t expected, std::uint64_t seen);
// A value the reader cannot hand on (other than a damaged one): `why` with its code, placed.
base::Status ValueFailed(const base::Status& why, const std::string& path, const std::string& table,
                         std::u16string_view column);

// kCorrupt details of one value, placed by the row that holds it.
base::Status ValueLengthMismatch(std::uint32_t bytes);
base::Status DateOutOfRange();
base::Status NumericTooLong(int digits);
base::Status CompressedTextCut();
base::Status OddTextLength();
// kUnsupported: a column type the reader does not know.
base::Status UnsupportedColumnType(int type);

// Memo and OLE values stored apart from their row ("long values").
base::Status BadLongValueRow(std::uint32_t page, std::uint32_t row, Fault fault);
base::Status LongValueAtPageZero();
base::Status NotALongValuePage(std::uint32_t page);
base::Status LongValueReferenceTooShort(std::uint32_t bytes);
base::Status LongValuePastFile(std::uint32_t length);
base::Status InlineLongValuePastRow();
base::Status LongValueRowTooShort(std::uint32_t page, std::uint32_t row);
base::Status UnknownLongValueKind();
base::Status LongValueChainCut();
base::Status LongValueChainLoop();
base::Status LongValueRowEmpty(std::uint32_t page, std::uint32_t row);

}  // namespace jet::mdb::errors
