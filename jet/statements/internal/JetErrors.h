// The provider's error descriptions: Japanese messages that name the object at fault (table,
// column, file, folder, row, value). Each comes with the base::Code that the data-access layer
// turns into the numeric error code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// One field of a row's key and its value as messages show it.
struct KeyPart {
    std::u16string_view field;
    std::string value;
};
// A row named by its key as the grid names it: "番号が 3" ("番号が 3、枝番が「a」" for a key of
// two fields; a value in 「」 takes no blank beside it); with `row`, "番号が 3 の行".
std::string KeyName(const std::vector<KeyPart>& key, bool row);
inline std::string KeyRowName(const std::vector<KeyPart>& key) { return KeyName(key, true); }
// The row a row change writes, by its key: "番号が 3 の行", "追加する行 (番号が 10)"; without a
// key (empty, or a key value NULL) "変更する行" or "追加する行".
std::string ChangedRowName(bool adding, const std::vector<KeyPart>& key);
// A row no key names (the original values of a row change).
std::string AnyRowName();
// A value of a copied row that does not go into its column: `reason` is the converter's, the
// code its code. The row is named by its key (`key_row`, "番号が 7 の行"), with its place in the
// source as the second detail ("テーブル「食品カロリ表」の 7 行目", counted from 1); by its place
// alone where `key_row` is empty. `source` is empty for VALUES ("7 行目").
base::Status CopyValueRefused(const base::Status& reason, const std::string& key_row,
                              std::int64_t row, std::u16string_view source,
                              std::u16string_view column, std::u16string_view table,
                              const std::string& value);
// The same for the one row of a row change, named as the user knows it ("番号が 3 の行").
base::Status BadRowValue(const base::Status& reason, const std::string& row,
                         std::u16string_view column, std::u16string_view table,
                         const std::string& value);
// The reasons of the value conversions (CONVERSIONS.md): short, without the row, the column
// or the value, which the callers add (CopyValueRefused, BadRowValue).
base::Status NullIntoKey();
base::Status TypeNotAccepted();
base::Status NoTextForType();
base::Status NotANumber();
base::Status NotALogical();
base::Status NotADateTime();
base::Status DateTimeKindMismatch();
base::Status NulInAlpha();
// Sizes in bytes; `code_page` (0: none) says how a text was measured.
base::Status TextTooLong(std::size_t bytes, std::size_t limit, int code_page);
base::Status AsTextTooLong(std::size_t bytes, std::size_t limit);
base::Status BytesTooLong(std::size_t bytes, std::size_t limit);
base::Status GuidTooLong(std::size_t bytes, std::size_t limit);
base::Status BadGuidLength();
base::Status NotFiniteIntoText();
base::Status NotFinite();
// Outside ±max.
base::Status IntegerOutOfRange(std::int64_t max);
base::Status NumberOutOfRange();
base::Status FractionIntoInteger();
base::Status IntegerNotExactDouble();
base::Status NumberNotExactDouble();
base::Status MoneyNotExactDouble();
base::Status NotExactMoney();
base::Status MoneyTooPrecise();
base::Status TooManyDecimals(int scale);
base::Status TooManyBcdDigits();
base::Status DateOutOfRange();
base::Status TimestampOutOfRange();
base::Status TimeIntoDate();
base::Status DateIntoTime();

base::Status Timeout(std::int64_t limit_ms);
base::Status ReadOnlyDataSource();
base::Status BadTableName(std::u16string_view table);
// A statement that would write to table `table` of the Jet file `path` (as the statement names it).
base::Status JetWriteUnsupported(std::u16string_view table, const std::string& path);
base::Status MissingParameter(int index);
base::Status ReadWhileStreaming(std::u16string_view table);
base::Status ColumnsChanged(std::u16string_view table);
// Column definitions of CREATE TABLE that cannot be made, named "column: what".
base::Status ColumnNameLength(std::u16string_view column);
// TEXT(n) or BINARY(n) outside 1 to 255 bytes.
base::Status SizeOutOfRange(std::u16string_view column, std::string_view type, int size);
base::Status DigitsOutOfRange(std::u16string_view column, int precision, int scale);
base::Status KeyTypeRefused(std::u16string_view column);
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

// `status` with "what: " put in front of its message (code kept), for engine errors that need
// the statement's context.
base::Status WithContext(const base::Status& status, std::string_view what);

}  // namespace jet::errors
