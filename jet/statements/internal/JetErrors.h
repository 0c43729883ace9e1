// The provider's error descriptions: Japanese messages that name the object at fault (table,
// column, file, folder, row, value). Each comes with the base::Code that the data-access layer
// turns into the numeric error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Status.h"

namespace jet::errors {

base::Status FolderMissing(const std::string& folder);
base::Status TableMissingInFolder(std::u16string_view table, const std::string& folder);
base::Status TableMissingInFile(std::u16string_view table, const std::string& path);
// `full_path`: `path` made absolute (shown where it differs).
base::Status JetFileMissing(const std::string& path, const std::string& full_path);
base::Status ColumnMissing(std::u16string_view column, std::u16string_view table);
base::Status DuplicateColumn(std::u16string_view column);
base::Status CountMismatch(std::size_t targets, std::size_t values);
// An INSERT that gives no value to a column of the primary key (which never takes NULL).
base::Status KeyColumnMissing(std::u16string_view column, std::u16string_view table);
base::Status ColumnTypeMismatch(std::u16string_view source_column, std::string_view source_type,
                                std::u16string_view target_column, std::string_view target_type);
// A value that does not go into its column: `reason` is the converter's, the code its code.
// `row` counts the statement's rows from 1.
base::Status BadValue(const base::Status& reason, std::int64_t row, std::u16string_view column,
                      std::u16string_view table, const std::string& value);
// The same for the one row of a row change, named as the user knows it ("番号が 3 の行").
base::Status BadRowValue(const base::Status& reason, const std::string& row,
                         std::u16string_view column, std::u16string_view table,
                         const std::string& value);
base::Status Timeout(std::int64_t limit_ms);
base::Status ReadOnlyDataSource();
base::Status BadTableName(std::u16string_view table);
base::Status JetWriteUnsupported(std::u16string_view table);
base::Status MissingParameter(int index);
base::Status ReadWhileStreaming(std::u16string_view table);
base::Status ColumnsChanged(std::u16string_view table);
// A column definition of CREATE TABLE that cannot be made: "column: what".
base::Status BadColumn(std::u16string_view column, const std::string& what);
// kUnsupported: a key column that is not among the leading columns of its table.
base::Status KeyNotLeading(std::u16string_view column);
base::Status NotNullOutsideKey(std::u16string_view column);
base::Status InsertIntoItself(std::u16string_view table);

// Opening a data source.
base::Status BadMode(std::u16string_view text);
base::Status NoCurrentFolder(int error_number);
base::Status NoDriver();
base::Status UnsupportedDriver(std::u16string_view driver);
base::Status BadLogin(std::u16string_view user);
base::Status NoDataSource();
// The folder named as the connection text gave it, and its absolute form (shown where it differs).
base::Status PathMissing(const std::string& given, const std::string& folder);
base::Status NotAFolder(const std::string& given, const std::string& folder);
base::Status FolderUnreadable(const std::string& given, const std::string& folder);
base::Status FolderUnwritable(const std::string& given, const std::string& folder);

// The threaded copy's own checks: failures of the provider itself, never of the data.
base::Status RereadRowMissing();
base::Status ConversionDiffers();
base::Status NoConverter();

// `status` with "what: " put in front of its message (code kept), for engine errors that need
// the statement's context.
base::Status WithContext(const base::Status& status, std::string_view what);

}  // namespace jet::errors
