// Messages of the Jet file reader.
#include "jet/mdb/internal/MdbErrors.h"

#include "base/TextCodec.h"
#include "base/ValueText.h"

namespace jet::mdb {
using base::Code;
using base::Quoted;
using base::Status;
using base::ToUtf8;

namespace {
std::string FileLabel(const std::string& path) {
    return "Jet データベース ファイル" + Quoted(path);
}
}  // namespace

Status CorruptFile(const std::string& path, const std::string& what) {
    return Status(Code::kCorrupt, FileLabel(path) + "が壊れています: " + what);
}

Status CorruptPage(const std::string& path, std::uint32_t page, const std::string& what) {
    return CorruptFile(path, "ページ " + std::to_string(page) + ": " + what);
}

std::string TableLabel(const std::string& table) { return "テーブル" + Quoted(table); }
std::string ColumnLabel(std::u16string_view column) { return "列" + Quoted(column); }

Status NotAJetFile(const std::string& path) {
    return Status(Code::kCorrupt,
                  Quoted(path) + " は Jet データベース ファイル (.mdb) ではありません");
}

Status IsAFolder(const std::string& path) {
    return Status(
        Code::kCorrupt,
        Quoted(path) + " はフォルダーです。Jet データベース ファイル (.mdb) ではありません");
}

Status UnsupportedVersion(const std::string& path, int version) {
    return Status(Code::kUnsupported, FileLabel(path) + "の形式 (版 " + std::to_string(version) +
                                          ") には対応していません");
}

Status UnsupportedCodePage(const std::string& path, const Status& why) {
    return Status(Code::kUnsupported, FileLabel(path) + "の文字コード: " + why.message());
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
                  TableLabel(table) + "の読み込み範囲 " + std::to_string(piece) + " はありません");
}

Status RowCountMismatch(const std::string& path, const std::string& table, std::uint64_t expected,
                        std::uint64_t seen) {
    if (seen > expected) {
        return CorruptFile(path, TableLabel(table) + "に、定義にある " + std::to_string(expected) +
                                     " 行より多くの行があります");
    }
    return CorruptFile(path, TableLabel(table) + "の行数は " + std::to_string(expected) +
                                 " のはずですが、" + std::to_string(seen) +
                                 " 行しか読めませんでした");
}

Status ValueFailed(const Status& why, const std::string& path, const std::string& table,
                   std::u16string_view column) {
    return Status(why.code(), FileLabel(path) + "の" + TableLabel(table) + "の" +
                                  ColumnLabel(column) + ": " + why.message());
}

}  // namespace jet::mdb
