// Japanese descriptions of the provider's errors.
#include "jet/statements/internal/JetErrors.h"

#include "base/PathText.h"
#include "base/TextCodec.h"
#include "base/ValueText.h"

namespace jet::errors {
using base::Code;
using base::Quoted;
using base::Status;
using base::ToUtf8;

Status FolderMissing(const std::string& folder) {
    return Status(Code::kNotFound, "Paradox のフォルダー" + Quoted(folder) +
                                       "が見つからないか、フォルダーではありません。");
}

namespace {
Status TableMissing(std::u16string_view table, const std::string& where) {
    return Status(Code::kNotFound,
                  "テーブル" + Quoted(table) + "が見つかりません (" + where + ")。");
}
}  // namespace

Status TableMissingInFolder(std::u16string_view table, const std::string& folder) {
    return TableMissing(table, "フォルダー" + Quoted(folder));
}

Status TableMissingInFile(std::u16string_view table, const std::string& path) {
    return TableMissing(table, "データベース ファイル" + Quoted(path));
}

Status JetFileMissing(const std::string& path, const std::string& full_path) {
    return Status(Code::kNotFound,
                  "データベース ファイル" + Quoted(path) +
                      (path == full_path ? "" : " (" + base::ShownPath(full_path) + ") ") +
                      "が見つかりません。");
}

Status ColumnMissing(std::u16string_view column, std::u16string_view table) {
    return Status(Code::kColumnNotFound,
                  "列" + Quoted(column) + "はテーブル" + Quoted(table) + "にありません。");
}

Status DuplicateColumn(std::u16string_view column) {
    return Status(Code::kInvalidArgument, "列" + Quoted(column) + "が二度指定されています。");
}

Status CountMismatch(std::size_t targets, std::size_t values) {
    return Status(Code::kCountMismatch, "挿入先の列の数 (" + std::to_string(targets) +
                                            ") と値の数 (" + std::to_string(values) +
                                            ") が一致しません。");
}

Status KeyColumnMissing(std::u16string_view column, std::u16string_view table) {
    return Status(Code::kInvalidArgument,
                  "テーブル" + Quoted(table) + "の主キーの列" + Quoted(column) +
                      "に値が指定されていません (主キーの列には NULL を入れられません)。");
}

Status ColumnTypeMismatch(std::u16string_view source_column, std::string_view source_type,
                          std::u16string_view target_column, std::string_view target_type) {
    return Status(Code::kTypeMismatch, "列" + Quoted(source_column) + "(" +
                                           std::string(source_type) + ") の値は列" +
                                           Quoted(target_column) + "(" + std::string(target_type) +
                                           ") に入れられません。");
}

namespace {
bool StartsQuoted(const std::string& s) { return s.rfind("「", 0) == 0; }
bool EndsQuoted(const std::string& s) {
    const std::string close = "」";
    return s.size() >= close.size() && s.compare(s.size() - close.size(), close.size(), close) == 0;
}

// "ROW の値 V をテーブル「T」の列「C」に入れられません: REASON (DETAIL)。"
Status ValueRefused(const Status& reason, const std::string& row, std::u16string_view column,
                    std::u16string_view table, const std::string& value,
                    const std::string& detail) {
    return Status(reason.code(), row + "の値" + (StartsQuoted(value) ? value : " " + value + " ") +
                                     "をテーブル" + Quoted(table) + "の列" + Quoted(column) +
                                     "に入れられません: " + reason.message() +
                                     (detail.empty() ? "" : " (" + detail + ")") + "。");
}
}  // namespace

std::string KeyName(const std::vector<KeyPart>& key, bool row) {
    std::string out;
    for (const KeyPart& part : key) {
        if (!out.empty()) out += "、";
        out += ToUtf8(part.field) + (StartsQuoted(part.value) ? "が" : "が ") + part.value;
    }
    if (!row || out.empty()) return out;
    return out + (EndsQuoted(out) ? "の行" : " の行");
}

std::string ChangedRowName(bool adding, const std::vector<KeyPart>& key) {
    if (key.empty()) return adding ? "追加する行" : "変更する行";
    return adding ? "追加する行 (" + KeyName(key, false) + ")" : KeyName(key, true);
}

std::string AnyRowName() { return "行"; }

Status BadRowValue(const Status& reason, const std::string& row, std::u16string_view column,
                   std::u16string_view table, const std::string& value) {
    return ValueRefused(reason, row, column, table, value, std::string());
}

Status CopyValueRefused(const Status& reason, const std::string& key_row, std::int64_t row,
                        std::u16string_view source, std::u16string_view column,
                        std::u16string_view table, const std::string& value) {
    std::string place = std::to_string(row) + " 行目";
    if (!source.empty()) place = "テーブル" + Quoted(source) + "の " + place;
    if (key_row.empty()) return ValueRefused(reason, place, column, table, value, std::string());
    return ValueRefused(reason, key_row, column, table, value, place);
}

namespace {
Status Mismatch(const char* what) { return Status(Code::kTypeMismatch, what); }

// "…: 44 バイト、上限 40 バイト"; `measured` says how the length was counted.
Status TooLong(const std::string& what, std::size_t bytes, std::size_t limit,
               const std::string& measured = std::string()) {
    return Status(Code::kTooLong, what + ": " + measured + std::to_string(bytes) +
                                      " バイト、上限 " + std::to_string(limit) + " バイト");
}

std::string CodePage(int code_page) { return "コードページ " + std::to_string(code_page) + " で"; }
}  // namespace

Status NullIntoKey() {
    return Status(Code::kInvalidArgument, "主キーの列には NULL を入れられません");
}
Status TypeNotAccepted() { return Mismatch("この型の値は入れられません"); }
Status NoTextForType() { return Mismatch("この型の値は文字列にできません"); }
Status NotANumber() { return Mismatch("数値として読めない文字列です"); }
Status NotALogical() { return Mismatch("論理値 (1、0、true、false) として読めない文字列です"); }
Status NotADateTime() {
    return Mismatch("日付・時刻 (YYYY-MM-DD HH:MM:SS) として読めない文字列です");
}
Status DateTimeKindMismatch() { return Mismatch("日付・時刻の種類が列と合いません"); }
Status NulInAlpha() {
    return Status(Code::kNotRepresentable, "NUL 文字は Alpha 型に格納できません");
}
Status TextTooLong(std::size_t bytes, std::size_t limit, int code_page) {
    return TooLong("文字列が長すぎます", bytes, limit,
                   code_page > 0 ? CodePage(code_page) + " " : std::string());
}
Status AsTextTooLong(std::size_t bytes, std::size_t limit) {
    return TooLong("文字列にすると長すぎます", bytes, limit);
}
Status BytesTooLong(std::size_t bytes, std::size_t limit) {
    return TooLong("バイト列が長すぎます", bytes, limit);
}
Status GuidTooLong(std::size_t bytes, std::size_t limit) {
    return TooLong("GUID が入りません", bytes, limit);
}
Status BadGuidLength() { return Mismatch("GUID の長さが 16 バイトではありません"); }
Status NotFiniteIntoText() {
    return Status(Code::kNotRepresentable, "有限でない数値は文字列にできません");
}
Status NotFinite() { return Status(Code::kOutOfRange, "有限でない数値です"); }
Status IntegerOutOfRange(std::int64_t max) {
    return Status(Code::kOutOfRange, "範囲 (" + std::to_string(-max) + " ～ " +
                                         std::to_string(max) + ") の外の数値です");
}
Status NumberOutOfRange() { return Status(Code::kOutOfRange, "範囲の外の数値です"); }
Status FractionIntoInteger() {
    return Status(Code::kOutOfRange, "小数部のある数値は整数の列に入れられません");
}
Status IntegerNotExactDouble() {
    return Status(Code::kNotRepresentable, "倍精度の数値では正確に表せない整数です");
}
Status NumberNotExactDouble() {
    return Status(Code::kNotRepresentable, "倍精度の数値では正確に表せない数値です");
}
Status MoneyNotExactDouble() {
    return Status(Code::kNotRepresentable, "倍精度の数値では正確に表せない金額です");
}
Status NotExactMoney() { return Status(Code::kOutOfRange, "金額として正確に表せない数値です"); }
Status MoneyTooPrecise() {
    return Status(Code::kNotRepresentable, "小数点以下 4 桁を超える金額です");
}
Status TooManyDecimals(int scale) {
    return Status(Code::kNotRepresentable,
                  "小数点以下が " + std::to_string(scale) + " 桁を超えています");
}
Status TooManyBcdDigits() { return Status(Code::kOutOfRange, "BCD の 32 桁に収まらない数値です"); }
Status DateOutOfRange() {
    return Status(Code::kOutOfRange, "日付が範囲 (0001-01-01 ～ 9999-12-31) の外です");
}
Status TimestampOutOfRange() {
    return Status(Code::kOutOfRange, "日時が範囲 (0001-01-01 ～ 9999-12-31) の外です");
}
Status TimeIntoDate() {
    return Status(Code::kNotRepresentable, "時刻を含む日時は Date 型に入れられません");
}
Status DateIntoTime() {
    return Status(Code::kNotRepresentable, "日付を含む日時は Time 型に入れられません");
}

Status Timeout(std::int64_t limit_ms) {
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
                  "テーブル名" + Quoted(table) +
                      " は使えません (「/」や NUL 文字、「.」「..」は名前に使えません)。");
}

Status JetWriteUnsupported(std::u16string_view table, const std::string& path) {
    return Status(Code::kUnsupported, "データベース ファイル" + Quoted(path) + "のテーブル" +
                                          Quoted(table) + "への書き込みには対応していません。");
}

Status MissingParameter(int index) {
    return Status(Code::kInvalidArgument,
                  std::to_string(index + 1) + " 番目のパラメーター (?) に値がありません。");
}

Status ReadWhileStreaming(std::u16string_view table) {
    return Status(Code::kInUse, "テーブル" + Quoted(table) +
                                    " の行をすべて読み終えるまで、結果の行は変更できません。");
}

Status ColumnsChanged(std::u16string_view table) {
    return Status(Code::kConflict,
                  "テーブル" + Quoted(table) + " の列の構成が読み込んだ後で変わりました。");
}

namespace {
Status BadColumn(std::u16string_view column, const std::string& what) {
    return Status(Code::kInvalidArgument, "列" + Quoted(column) + ": " + what);
}
}  // namespace

Status ColumnNameLength(std::u16string_view column) {
    return BadColumn(column, "列名が " + std::to_string(column.size()) +
                                 " 文字です (1 ～ 25 文字にしてください)。");
}

Status SizeOutOfRange(std::u16string_view column, std::string_view type, int size) {
    return BadColumn(column, std::string(type) + "(" + std::to_string(size) +
                                 ") の大きさは 1 ～ 255 バイトです。");
}

Status DigitsOutOfRange(std::u16string_view column, int precision, int scale) {
    return BadColumn(column, "DECIMAL(" + std::to_string(precision) + ", " + std::to_string(scale) +
                                 ") の桁数は 1 ～ 32、小数部はその桁数以下です。");
}

Status KeyTypeRefused(std::u16string_view column) {
    return BadColumn(column, "この型の列は主キーにできません。");
}

Status KeyNotLeading(std::u16string_view column) {
    return Status(
        Code::kUnsupported,
        "主キーの列" + Quoted(column) +
            " はテーブルの先頭から順に並べてください (Paradox のテーブルでは主キーが先頭の列"
            "です)。");
}

Status NotNullOutsideKey(std::u16string_view column) {
    return Status(Code::kUnsupported,
                  "列" + Quoted(column) +
                      " の NOT NULL には対応していません (主キーの列だけに指定できます)。");
}

Status InsertIntoItself(std::u16string_view table) {
    return Status(
        Code::kUnsupported,
        "テーブル" + Quoted(table) + " の行を同じテーブルへ挿入することには対応していません。");
}

Status BadMode(std::u16string_view text) {
    return Status(Code::kInvalidArgument,
                  "接続文字列の Mode の値 " + Quoted(text) + " は無効です。");
}

Status NoCurrentFolder(int error_number) {
    return Status(Code::kIoError, "現在のフォルダーを取得できません (errno " +
                                      std::to_string(error_number) + ")。");
}

Status NoDriver() {
    return Status(Code::kUnsupported,
                  "Extended Properties にドライバーが指定されていません。Paradox のフォルダーを開く"
                  "には \"Paradox 5.x\" を指定してください。");
}

Status UnsupportedDriver(std::u16string_view driver) {
    return Status(Code::kUnsupported, "ドライバー " + Quoted(driver) +
                                          " には対応していません。Extended Properties には "
                                          "\"Paradox 5.x\" を指定してください。");
}

Status BadLogin(std::u16string_view user) {
    return Status(Code::kInvalidArgument,
                  "ユーザー名 " + Quoted(user) + " またはパスワードが正しくありません。");
}

Status NoDataSource() {
    return Status(Code::kInvalidArgument,
                  "接続文字列に Data Source (Paradox のフォルダー) が指定されていません。");
}

namespace {
std::string Named(const std::string& given, const std::string& folder) {
    return Quoted(given) + (given == folder ? "" : " (" + base::ShownPath(folder) + ")");
}
}  // namespace

Status PathMissing(const std::string& given, const std::string& folder) {
    const std::string named = Named(given, folder);
    return Status(Code::kNotFound,
                  "パス " + named + " は有効なパスではありません。フォルダーが存在しません。");
}

Status NotAFolder(const std::string& given, const std::string& folder) {
    const std::string named = Named(given, folder);
    return Status(Code::kInvalidArgument, "パス " + named + " はフォルダーではありません。");
}

Status FolderUnreadable(const std::string& given, const std::string& folder) {
    const std::string named = Named(given, folder);
    return Status(Code::kReadOnly, "フォルダー " + named + " を読み取る権限がありません。");
}

Status FolderUnwritable(const std::string& given, const std::string& folder) {
    const std::string named = Named(given, folder);
    return Status(Code::kReadOnly, "フォルダー " + named +
                                       " に書き込む権限がありません。読み取り専用で開くには "
                                       "Mode を Read にしてください。");
}

Status WithContext(const Status& status, std::string_view what) {
    return Status(status.code(), std::string(what) + ": " + status.message());
}

}  // namespace jet::errors
