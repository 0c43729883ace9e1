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

// 「name」 as the messages quote a name given in UTF-16.
std::string Q(std::u16string_view name);
std::string Q(std::string_view utf8);

Status FolderMissing(const std::string& folder);
Status TableMissing(std::u16string_view table, const std::string& where);
Status JetFileMissing(const std::string& path);
Status ColumnMissing(std::u16string_view column, std::u16string_view table);
Status DuplicateColumn(std::u16string_view column);
Status CountMismatch(std::size_t targets, std::size_t values);
Status ColumnTypeMismatch(std::u16string_view source_column, std::string_view source_type,
                          std::u16string_view target_column, std::string_view target_type);
// A value that does not go into its column: `reason` is the converter's, the code its code.
Status BadValue(const Status& reason, std::int64_t row, std::u16string_view column,
                std::u16string_view table, const std::string& value);
Status Timeout(std::int64_t limit_ms);
Status ReadOnlyDataSource();
Status BadTableName(std::u16string_view table);
Status JetWriteUnsupported(std::u16string_view table);
Status MissingParameter(int index);
Status ReadWhileStreaming(std::u16string_view table);

// `status` with "what: " put in front of its message (code kept), for engine errors that need
// the statement's context.
Status WithContext(const Status& status, std::string_view what);

}  // namespace jet::errors
