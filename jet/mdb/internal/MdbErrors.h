// MdbErrors: the Jet reader's Japanese messages, so that every one names the file, the table, the
// column and the place inside the file in the same words (テーブル, 列, names and paths in 「」).
// `what` is the detail the failed check gives; `table` is a table's name in UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Status.h"

namespace jet::mdb {

// kCorrupt: "the Jet file <path> is damaged: <what>".
base::Status CorruptFile(const std::string& path, const std::string& what);
// The same, with the page at fault named before `what`.
base::Status CorruptPage(const std::string& path, std::uint32_t page, const std::string& what);

// The names as the details of messages give them: テーブル「t」, 列「c」.
std::string TableLabel(const std::string& table);
std::string ColumnLabel(std::u16string_view column);

base::Status NotAJetFile(const std::string& path);
base::Status IsAFolder(const std::string& path);
base::Status UnsupportedVersion(const std::string& path, int version);
base::Status UnsupportedCodePage(const std::string& path, const base::Status& why);
base::Status TableMissing(const std::string& path, std::u16string_view table);
base::Status NoSuchColumn(std::u16string_view table, int column);
base::Status NoSuchPiece(const std::string& table, std::size_t piece);
// kCorrupt: a table whose rows are not as many as its definition says.
base::Status RowCountMismatch(const std::string& path, const std::string& table,
                              std::uint64_t expected, std::uint64_t seen);
// A value the reader cannot hand on (other than a damaged one): `why` with its code, placed.
base::Status ValueFailed(const base::Status& why, const std::string& path, const std::string& table,
                         std::u16string_view column);

}  // namespace jet::mdb
