// Japanese descriptions of the provider's errors.
#include "jet/provider/JetErrors.h"

#include "base/TextCodec.h"
#include "jet/Foundation.h"

namespace jet::errors {

std::string Q(std::u16string_view name) { return "「" + ToUtf8(name) + "」"; }
std::string Q(std::string_view utf8) { return "「" + std::string(utf8) + "」"; }

Status FolderMissing(const std::string& folder) {
    return Status(Code::kNotFound, "Paradox のフォルダー" + Q(folder) +
                                       " が見つからないか、フォルダーではありません。");
}

Status TableMissing(std::u16string_view table, const std::string& where) {
    return Status(Code::kNotFound, "テーブル" + Q(table) + "が見つかりません (" + where + ")。");
}

Status JetFileMissing(const std::string& path) {
    return Status(Code::kNotFound, "データベース ファイル" + Q(path) + "が見つかりません。");
}

Status ColumnMissing(std::u16string_view column, std::u16string_view table) {
    return Status(Code::kColumnNotFound,
                  "列" + Q(column) + "はテーブル" + Q(table) + "にありません。");
}

Status DuplicateColumn(std::u16string_view column) {
    return Status(Code::kInvalidArgument, "列" + Q(column) + "が二度指定されています。");
}

// The arguments are both counts, so swapping them compiles: the target columns come first, then
// the values.
Status CountMismatch(std::size_t targets, std::size_t values) {
    return Status(Code::kCountMismatch, "挿入先の列の数 (" + std::to_string(targets) +
                                            ") と値の数 (" + std::to_string(values) +
                                            ") が一致しません。");
}

Status ColumnTypeMismatch(std::u16string_view source_column, std::string_view source_type,
                          std::u16string_view target_column, std::string_view target_type) {
    return Status(Code::kTypeMismatch, "列" + Q(source_column) + "(" + std::string(source_type) +
                                           ") の値は列" + Q(target_column) + "(" +
                                           std::string(target_type) + ") に入れられません。");
}

Status BadValue(const Status& reason, std::int64_t row, std::u16string_view column,
                std::u16string_view table, const std::string& value) {
    const bool quoted = value.rfind("「", 0) == 0;
    return Status(reason.code(), std::to_string(row) + " 行目の値" +
                                     (quoted ? value : " " + value + " ") + "をテーブル" +
                                     Q(table) + "の列" + Q(column) +
                                     "に入れられません: " + reason.message() + "。");
}

// Says that the table is unchanged, so it may be returned only before a commit; RunInsert makes
// its last check of the time just before Commit.
Status Timeout(std::int64_t limit_ms) {
    // Whole seconds are shown as seconds, anything else in milliseconds: 30000 gives 「30 秒」, 1500
    // gives 「1500 ミリ秒」.
    std::string limit = limit_ms % 1000 == 0 ? std::to_string(limit_ms / 1000) + " 秒"
                                             : std::to_string(limit_ms) + " ミリ秒";
    return Status(Code::kTimeout, "SQL 文の実行が制限時間 (" + limit +
                                      ") を超えたため中止しました。テーブルは変更されていません。");
}

Status ReadOnlyDataSource() {
    return Status(Code::kReadOnly,
                  "データ ソースは読み取り専用で開かれているため、書き込めません。");
}

Status BadTableName(std::u16string_view table) {
    return Status(Code::kInvalidArgument,
                  "テーブル名" + Q(table) +
                      " は使えません (「/」や NUL 文字、「.」「..」は名前に使えません)。");
}

Status JetWriteUnsupported(std::u16string_view table) {
    return Status(Code::kUnsupported, "データベース ファイルのテーブル" + Q(table) +
                                          " への書き込みには対応していません。");
}

// `index` counts from 0 and is shown from 1. RunInsert passes the number of values supplied, which
// is the index of the first one lacking: with 2 values for 3 markers the message names the third.
Status MissingParameter(int index) {
    return Status(Code::kInvalidArgument,
                  std::to_string(index + 1) + " 番目のパラメーター (?) に値がありません。");
}

Status ReadWhileStreaming(std::u16string_view table) {
    return Status(Code::kInUse, "テーブル" + Q(table) +
                                    " の行をすべて読み終えるまで、結果の行は変更できません。");
}

// Puts `what` before the message and keeps the code, so callers that branch on the code behave as
// they would without the context.
Status WithContext(const Status& status, std::string_view what) {
    return Status(status.code(), std::string(what) + ": " + status.message());
}

}  // namespace jet::errors
