// Messages of the Jet file reader.
#include "jet/mdb/internal/MdbErrors.h"

#include "base/TextCodec.h"
#include "base/ValueText.h"

namespace jet::mdb::errors {
using base::Code;
using base::Quoted;
using base::Status;
using base::ToUtf8;

namespace {
std::string FileLabel(const std::string& path) {
    return "Jet データベース ファイル" + Quoted(path);
}
std::string N(std::uint64_t n) { return std::to_string(n); }
Status Corrupt(const std::string& what) { return Status(Code::kCorrupt, what); }
std::string LongValueAt(std::uint32_t page, std::uint32_t row) {
    return "長い値のページ " + N(page) + " の行 " + N(row);
}
}  // namespace

std::string_view Describe(Fault fault) {
    switch (fault) {
        case Fault::kNone:
            return "";
        case Fault::kTooManyRows:
            return "行の数がページの大きさを超えています";
        case Fault::kRowOutsidePage:
            return "行の位置がページの範囲外です";
        case Fault::kNotADataPage:
            return "データ ページではありません";
        case Fault::kNoRowThere:
            return "指している行がありません";
        case Fault::kRowDeleted:
            return "指している行は削除されています";
        case Fault::kRowTooShort:
            return "行が短すぎます";
        case Fault::kColumnCountMismatch:
            return "行の列数が行の長さに合いません";
        case Fault::kVariableTableOutsideRow:
            return "可変長列の表が行に収まりません";
        case Fault::kDataEndOutsideRow:
            return "行のデータの終わりが範囲外です";
        case Fault::kVariableColumnOutsideRow:
            return "可変長列の位置が範囲外です";
        case Fault::kFixedColumnOutsideRow:
            return "固定長列が行の範囲外です";
        case Fault::kMovePointerTooShort:
            return "移動した行の位置が短すぎます";
        case Fault::kMovedOutOfTable:
            return "移動先がこのテーブルのデータ ページではありません";
        case Fault::kMoveLoop:
            return "行の移動先のつながりが循環しています";
    }
    return "";
}

Status CorruptFile(const std::string& path, const std::string& what) {
    return Status(Code::kCorrupt, FileLabel(path) + "が壊れています: " + what);
}

Status CorruptPage(const std::string& path, std::uint32_t page, Fault fault) {
    return CorruptFile(path, "ページ " + N(page) + ": " + std::string(Describe(fault)));
}

std::string TableLabel(const std::string& table) { return "テーブル" + Quoted(table); }
std::string ColumnLabel(std::u16string_view column) { return "列" + Quoted(column); }

namespace {
Status NotJet(const std::string& path, const std::string& why) {
    return Status(
        Code::kCorrupt,
        Quoted(path) + "は Jet データベース ファイル (.mdb) ではありません (" + why + ")");
}
}  // namespace

Status EmptyFile(const std::string& path) { return NotJet(path, "ファイルが空です"); }

Status NotAJetFile(const std::string& path) {
    return NotJet(path, "ファイルの先頭に Jet データベース ファイルの印がありません");
}

Status HeaderTooShort(const std::string& path, std::size_t bytes) {
    return CorruptFile(path, "ファイルが短すぎます (" + N(bytes) +
                                 " バイトで、最初のページの途中で終わっています)");
}

Status IsAFolder(const std::string& path) {
    return Status(
        Code::kCorrupt,
        Quoted(path) + "はフォルダーです。Jet データベース ファイル (.mdb) ではありません");
}

Status FileNotReadable(const std::string& path) {
    return Status(Code::kIoError, FileLabel(path) + "を読み取る権限がありません");
}

Status FolderNotSearchable(const std::string& path, const std::string& folder) {
    return Status(Code::kIoError, "フォルダー" + Quoted(folder) + "を開く権限がないため、" +
                                      FileLabel(path) + "を読めません");
}

Status UnsupportedVersion(const std::string& path, int version) {
    return Status(Code::kUnsupported, FileLabel(path) + "の形式 (版 " + std::to_string(version) +
                                          ") には対応していません");
}

Status UnsupportedCodePage(const std::string& path, const Status& why) {
    return Status(Code::kUnsupported, FileLabel(path) + "の文字コード: " + why.message());
}

Status NotWholePages(const std::string& path, std::uint64_t size) {
    return CorruptFile(path,
                       "ファイルの長さ (" + N(size) +
                           " バイト) がページの大きさの倍数ではありません (途中で切れています)");
}

Status NoSystemTable(const std::string& path) {
    return CorruptFile(path, "ファイルが短すぎます (システム テーブルがありません)");
}

Status PageOutsideFile(const std::string& path, std::uint32_t page, std::uint32_t page_count) {
    return CorruptFile(path, "ページ " + N(page) + " を指していますが、ファイルには " +
                                 N(page_count) + " ページしかありません");
}

Status FileEndsInPage(const std::string& path, std::uint32_t page) {
    return CorruptFile(path, "ページ " + N(page) + " の途中でファイルが終わっています");
}

Status CatalogColumnsMissing(const std::string& path) {
    return CorruptFile(path, "システム テーブルの列 (Id, Name, Type, Flags) が見つかりません");
}

Status TableMissing(const std::string& path, std::u16string_view table) {
    return Status(Code::kNotFound,
                  FileLabel(path) + "に" + TableLabel(ToUtf8(table)) + "がありません");
}

Status NoSuchColumn(std::u16string_view table, int column) {
    return Status(Code::kInvalidArgument, TableLabel(ToUtf8(table)) + "に列番号 " +
                                              std::to_string(column) + " の列はありません");
}

Status NoSuchPiece(const std::string& table, std::size_t piece) {
    return Status(Code::kInvalidArgument,
                  TableLabel(table) + "の読み込み範囲 " + N(piece) + " はありません");
}

std::string DefinitionPlace(const std::string& table, std::uint32_t page) {
    return TableLabel(table) + "の定義 (ページ " + N(page) + ")";
}

Status NotADefinitionPage(const std::string& path, const std::string& where) {
    return CorruptFile(path, where + " がテーブル定義ページではありません");
}

Status DefinitionLoop(const std::string& path, const std::string& where) {
    return CorruptFile(path, where + " のページのつながりが循環しています");
}

Status NotADefinitionSequel(const std::string& path, const std::string& where, std::uint32_t page) {
    return CorruptFile(
        path, where + " の続きのページ " + N(page) + " がテーブル定義ページではありません");
}

Status TooManyColumns(const std::string& path, const std::string& where, std::uint32_t columns) {
    return CorruptFile(path, where + " の列の数 (" + N(columns) + ") が定義の大きさを超えています");
}

Status ColumnNameCut(const std::string& path, const std::string& where) {
    return CorruptFile(path, where + " の列名が途中で終わっています");
}

Status BadColumnName(const std::string& path, const std::string& where, const Status& why) {
    return CorruptFile(path, where + " の列名: " + why.message());
}

Status VariableColumnsMismatch(const std::string& path, const std::string& where,
                               std::uint32_t recorded, std::uint32_t defined) {
    return CorruptFile(path, where + " の可変長列の数 (" + N(recorded) + ") が列の定義 (" +
                                 N(defined) + ") と合いません");
}

Status ColumnSizeMismatch(const std::string& path, const std::string& where,
                          std::u16string_view column, std::uint32_t size) {
    return CorruptFile(
        path, where + " の" + ColumnLabel(column) + "の長さ (" + N(size) + ") が型に合いません");
}

Status ColumnNumberOutOfRange(const std::string& path, const std::string& where,
                              std::u16string_view column) {
    return CorruptFile(path, where + " の" + ColumnLabel(column) + "の番号が範囲外です");
}

std::string UsageMapPlace(const std::string& what, std::uint32_t page) {
    return what + " のページ一覧 (ページ " + N(page) + ")";
}

Status BadUsageMap(const std::string& path, const std::string& where, Fault fault) {
    return CorruptFile(path, where + ": " + std::string(Describe(fault)));
}

Status UsageMapPastFile(const std::string& path, const std::string& where) {
    return CorruptFile(path, where + " がファイルの外のページを含んでいます");
}

Status NotAMapPage(const std::string& path, const std::string& where, std::uint32_t page) {
    return CorruptFile(path, where + ": ページ " + N(page) + " がページ一覧のページではありません");
}

Status UnknownMapKind(const std::string& path, const std::string& where, int kind) {
    return CorruptFile(path, where + ": 種類 " + std::to_string(kind) + " は不明です");
}

std::string MovedPlace(std::uint32_t page, std::uint32_t row) {
    return " (移動先 ページ " + N(page) + " の行 " + N(row) + ")";
}

Status CorruptRow(const std::string& path, const std::string& table, std::uint32_t page,
                  std::uint32_t slot, const std::string& moved, std::string_view what) {
    return CorruptFile(path, TableLabel(table) + "のページ " + N(page) + " の行 " + N(slot) +
                                 moved + ": " + std::string(what));
}

Status RowCountMismatch(const std::string& path, const std::string& table, std::uint64_t expected,
                        std::uint64_t seen) {
    if (seen > expected) {
        return CorruptFile(path, TableLabel(table) + "に、定義にある " + N(expected) +
                                     " 行より多くの行があります");
    }
    return CorruptFile(path, TableLabel(table) + "の行数は " + N(expected) + " のはずですが、" +
                                 N(seen) + " 行しか読めませんでした");
}

Status ValueFailed(const Status& why, const std::string& path, const std::string& table,
                   std::u16string_view column) {
    return Status(why.code(), FileLabel(path) + "の" + TableLabel(table) + "の" +
                                  ColumnLabel(column) + ": " + why.message());
}

Status ValueLengthMismatch(std::uint32_t bytes) {
    return Corrupt("値の長さ (" + N(bytes) + " バイト) が型に合いません");
}

Status DateOutOfRange() { return Corrupt("日付/時刻の値が範囲外です"); }

Status NumericTooLong(int digits) {
    return Corrupt("Numeric の値が列の桁数 (" + std::to_string(digits) + ") を超えています");
}

Status CompressedTextCut() { return Corrupt("圧縮された文字列が途中で終わっています"); }

Status OddTextLength() { return Corrupt("UCS-2 の文字列の長さが奇数です"); }

Status UnsupportedColumnType(int type) {
    static const char* kHex = "0123456789ABCDEF";
    const std::string hex{kHex[(type >> 4) & 15], kHex[type & 15]};
    return Status(Code::kUnsupported, "列の型 0x" + hex + " には対応していません");
}

Status BadLongValueRow(std::uint32_t page, std::uint32_t row, Fault fault) {
    return Corrupt(LongValueAt(page, row) + ": " + std::string(Describe(fault)));
}

Status LongValueAtPageZero() { return Corrupt("長い値の位置がページ 0 を指しています"); }

Status NotALongValuePage(std::uint32_t page) {
    return Corrupt("ページ " + N(page) + " は長い値のページではありません");
}

Status LongValueReferenceTooShort(std::uint32_t bytes) {
    return Corrupt("長い値の参照が短すぎます (" + N(bytes) + " バイト)");
}

Status LongValuePastFile(std::uint32_t length) {
    return Corrupt("長い値の長さ (" + N(length) + ") がファイルより大きくなっています");
}

Status InlineLongValuePastRow() { return Corrupt("行の中の長い値が行からはみ出しています"); }

Status LongValueRowTooShort(std::uint32_t page, std::uint32_t row) {
    return Corrupt(LongValueAt(page, row) + " が値の長さより短くなっています");
}

Status UnknownLongValueKind() { return Corrupt("長い値の種類が不明です"); }

Status LongValueChainCut() { return Corrupt("長い値のページのつながりが途中で切れています"); }

Status LongValueChainLoop() { return Corrupt("長い値のページのつながりが循環しています"); }

Status LongValueRowEmpty(std::uint32_t page, std::uint32_t row) {
    return Corrupt(LongValueAt(page, row) + " に値がありません");
}

}  // namespace jet::mdb::errors
