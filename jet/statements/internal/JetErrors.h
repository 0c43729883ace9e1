// The provider's error descriptions: Japanese messages that name the object at fault (table,
// column, file, folder, row, value). Each comes with the base::Code that the data-access layer
// turns into the numeric error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Status.h"
#include "jet/Foundation.h"

namespace jet::errors {

Status FolderMissing(const std::string& folder);
Status TableMissingInFolder(std::u16string_view table, const std::string& folder);
Status TableMissingInFile(std::u16string_view table, const std::string& path);
// `full_path`: `path` made absolute (shown where it differs).
Status JetFileMissing(const std::string& path, const std::string& full_path);
Status ColumnMissing(std::u16string_view column, std::u16string_view table);
Status DuplicateColumn(std::u16string_view column);
Status CountMismatch(std::size_t targets, std::size_t values);
// An INSERT that gives no value to a column of the primary key (which never takes NULL).
Status KeyColumnMissing(std::u16string_view column, std::u16string_view table);
Status ColumnTypeMismatch(std::u16string_view source_column, std::string_view source_type,
                          std::u16string_view target_column, std::string_view target_type);
// A value that does not go into its column: `reason` is the converter's, the code its code.
// `row` counts the statement's rows from 1.
Status BadValue(const Status& reason, std::int64_t row, std::u16string_view column,
                std::u16string_view table, const std::string& value);
// The same for the one row of a row change, named as the user knows it ("番号が 3 の行").
Status BadRowValue(const Status& reason, const std::string& row, std::u16string_view column,
                   std::u16string_view table, const std::string& value);
Status Timeout(std::int64_t limit_ms);
Status ReadOnlyDataSource();
Status BadTableName(std::u16string_view table);
Status JetWriteUnsupported(std::u16string_view table);
Status MissingParameter(int index);
Status ReadWhileStreaming(std::u16string_view table);
Status ColumnsChanged(std::u16string_view table);
// A column definition of CREATE TABLE that cannot be made: "column: what".
Status BadColumn(std::u16string_view column, const std::string& what);
// kUnsupported: a key column that is not among the leading columns of its table.
Status KeyNotLeading(std::u16string_view column);
Status NotNullOutsideKey(std::u16string_view column);
Status InsertIntoItself(std::u16string_view table);

// Opening a data source.
Status BadMode(std::u16string_view text);
Status NoCurrentFolder(int error_number);
Status NoDriver();
Status UnsupportedDriver(std::u16string_view driver);
Status BadLogin(std::u16string_view user);
Status NoDataSource();
// The folder named as the connection text gave it, and its absolute form (shown where it differs).
Status PathMissing(const std::string& given, const std::string& folder);
Status NotAFolder(const std::string& given, const std::string& folder);
Status FolderUnreadable(const std::string& given, const std::string& folder);
Status FolderUnwritable(const std::string& given, const std::string& folder);

// The threaded copy's own checks: failures of the provider itself, never of the data.
Status RereadRowMissing();
Status ConversionDiffers();
Status NoConverter();

// `status` with "what: " put in front of its message (code kept), for engine errors that need
// the statement's context.
Status WithContext(const Status& status, std::string_view what);

}  // namespace jet::errors
