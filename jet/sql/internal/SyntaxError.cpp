// Position-bearing messages for statements that do not parse.
#include "jet/sql/internal/SyntaxError.h"

#include "base/TextCodec.h"

namespace jet::sql::errors {
using base::Code;
using base::Status;
using base::ToUtf8;
using Text = std::u16string_view;

namespace {
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\u3000';
}

std::string Where(std::u16string_view text, std::size_t pos) {
    if (pos > text.size()) pos = text.size();
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k < pos; ++k) {
        if (text[k] == u'\n') {
            ++line;
            column = 1;
        } else if (!(text[k] >= 0xDC00 &&
                     text[k] <= 0xDFFF)) {  // a surrogate pair is one character
            ++column;
        }
    }
    std::string where = std::to_string(line) + " 行 " + std::to_string(column) + " 文字目、";
    // Show up to 20 characters of what follows, stopping at the end of the line.
    std::size_t end = pos;
    while (end < text.size() && end - pos < 20 && text[end] != u'\r' && text[end] != u'\n') ++end;
    if (end < text.size() && end > pos && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) --end;
    std::u16string_view near = text.substr(pos, end - pos);
    while (!near.empty() && IsBlank(near.back())) near.remove_suffix(1);
    if (near.empty()) {
        where += "文の終わり";
    } else {
        where += "「" + ToUtf8(near) + "」の付近";
    }
    return where;
}
}  // namespace

Status SyntaxError(std::u16string_view text, std::size_t pos, std::string_view what) {
    return Status(Code::kSyntax,
                  "SQL 文の構文エラー (" + Where(text, pos) + "): " + std::string(what) + "。");
}

Status UnsupportedError(std::u16string_view text, std::size_t pos, std::string_view what) {
    return Status(Code::kUnsupported, "この SQL 文には対応していません (" + Where(text, pos) +
                                          "): " + std::string(what) + "。");
}

namespace {
std::string_view NameWords(NameKind kind) {
    switch (kind) {
        case NameKind::kTable:
            return "テーブル名";
        case NameKind::kColumn:
            return "列名";
        case NameKind::kColumnOrStar:
            return "列名か *";
        case NameKind::kConstraint:
            return "制約名";
    }
    return "名前";
}
}  // namespace

Status KeywordExpected(Text text, std::size_t pos, std::string_view keyword) {
    return SyntaxError(text, pos, std::string(keyword) + " が必要です");
}
Status SymbolExpected(Text text, std::size_t pos, char symbol) {
    return SyntaxError(text, pos, std::string("「") + symbol + "」が必要です");
}
Status NameExpected(Text text, std::size_t pos, NameKind kind, bool reserved) {
    std::string what = std::string(NameWords(kind)) + "が必要です";
    if (reserved) what += " (予約語を名前にするときは [ ] で囲んでください)";
    return SyntaxError(text, pos, what);
}
Status NumberOutOfRange(Text text, std::size_t pos, const std::string& number) {
    return SyntaxError(text, pos, "数値「" + number + "」を表せません");
}
Status TooManyDigits(Text text, std::size_t pos, const std::string& number) {
    return SyntaxError(text, pos, "数値「" + number + "」の桁数が多すぎます (38 桁まで)");
}
Status TooManyDecimals(Text text, std::size_t pos, const std::string& number) {
    return SyntaxError(text, pos, "数値「" + number + "」の小数の桁数が多すぎます");
}
Status BadDate(Text text, std::size_t pos, const std::string& date) {
    return SyntaxError(
        text, pos,
        "日付「#" + date + "#」を読めません (#YYYY-MM-DD HH:MM:SS# の形で書いてください)");
}
Status UnknownType(Text text, std::size_t pos, Text type) {
    return SyntaxError(text, pos, "列の型名「" + ToUtf8(type) + "」を知りません");
}
namespace {
std::string_view Words(Syntax fault) {
    switch (fault) {
        case Syntax::kUnclosedString:
            return "文字列の終わりの引用符がありません";
        case Syntax::kUnclosedBracket:
            return "名前の終わりの ] がありません";
        case Syntax::kEmptyBrackets:
            return "[] の中に名前がありません";
        case Syntax::kUnclosedDate:
            return "日付の終わりの # がありません";
        case Syntax::kLetterAfterNumber:
            return "数値の直後に文字があります (名前は [ ] で囲んでください)";
        case Syntax::kStrayCharacter:
            return "ここに使えない文字があります";
        case Syntax::kEmptyStatement:
            return "SQL 文が空です";
        case Syntax::kUnknownStatement:
            return "SELECT、INSERT、DELETE、CREATE TABLE、DROP TABLE "
                   "のいずれかで始まる文が必要です";
        case Syntax::kExtraWords:
            return "文の終わりの後に余分な語があります";
        case Syntax::kSourceExpected:
            return "IN の後に引用符で囲んだファイル名かフォルダー名が必要です";
        case Syntax::kEmptyDatabaseName:
            return "IN のデータベース ファイル名が空です";
        case Syntax::kFolderGivenTwice:
            return "IN のフォルダーが二通りに指定されています";
        case Syntax::kNoParadoxFolder:
            return "IN の Paradox フォルダー (DATABASE=…) がありません";
        case Syntax::kSelectOrValuesExpected:
            return "SELECT か VALUES が必要です";
        case Syntax::kValueExpected:
            return "値 (数値、文字列、日付、NULL) が必要です";
        case Syntax::kKeyGivenTwice:
            return "主キーが二度指定されています";
        case Syntax::kColumnKeyGivenTwice:
            return "PRIMARY KEY が二度あります";
        case Syntax::kNoColumns:
            return "列の定義がありません";
        case Syntax::kTypeExpected:
            return "列の型名が必要です";
        case Syntax::kSizeNotAllowed:
            return "この型には大きさを指定できません";
        case Syntax::kScaleOnlyForDecimal:
            return "小数の桁数を指定できるのは DECIMAL だけです";
        case Syntax::kSizeExpected:
            return "大きさには整数が必要です";
        case Syntax::kSelectInto:
            return "SELECT … INTO (結果から新しいテーブルを作ること) には対応していません";
        case Syntax::kSubquery:
            return "FROM の後の副問い合わせ「( … )」には対応していません";
        case Syntax::kSeveralTables:
            return "複数のテーブルからの SELECT には対応していません";
        case Syntax::kTableAlias:
            return "テーブルの別名には対応していません";
        case Syntax::kColumnAlias:
            return "列の別名 (AS) には対応していません";
        case Syntax::kUnsupportedDrop:
            return "DROP TABLE のほかの DROP 文には対応していません";
        case Syntax::kUnsupportedCreate:
            return "CREATE TABLE のほかの CREATE 文には対応していません";
    }
    return "";
}
}  // namespace

Status Error(Text text, std::size_t pos, Syntax fault) {
    return fault >= Syntax::kSelectInto ? UnsupportedError(text, pos, Words(fault))
                                        : SyntaxError(text, pos, Words(fault));
}

Status UnsupportedClause(Text text, std::size_t pos, const std::string& clause) {
    return UnsupportedError(text, pos, clause + " 句には対応していません");
}
Status UnsupportedStatement(Text text, std::size_t pos, Text verb) {
    return UnsupportedError(text, pos, ToUtf8(verb) + " 文は実行できません");
}
Status UnsupportedWord(Text text, std::size_t pos, Text word) {
    return UnsupportedError(text, pos, ToUtf8(word) + " には対応していません");
}
Status UnsupportedSetting(Text text, std::size_t pos, Text setting) {
    return UnsupportedError(text, pos,
                            "IN の接続設定「" + ToUtf8(setting) + "」には対応していません");
}
Status UnsupportedDriver(Text text, std::size_t pos, Text driver) {
    return UnsupportedError(text, pos,
                            "IN のドライバ「" + ToUtf8(driver) + "」には対応していません");
}
Status Join(Text text, std::size_t pos, const std::string& join) {
    return UnsupportedError(text, pos, "テーブルの結合 (" + join + ") には対応していません");
}
Status FunctionInSelect(Text text, std::size_t pos, Text function) {
    return UnsupportedError(text, pos,
                            "関数「" + ToUtf8(function) +
                                "」には対応していません (SELECT の後には列名か * を書きます)");
}
Status QualifiedColumn(Text text, std::size_t pos, Text table) {
    return UnsupportedError(text, pos,
                            "テーブル名の付いた列名「" + ToUtf8(table) +
                                ".…」には対応していません (列名だけを書きます)");
}
Status ColumnExpression(Text text, std::size_t pos, Text op) {
    return UnsupportedError(text, pos,
                            "列の式 (演算子「" + ToUtf8(op) + "」) には対応していません");
}
Status FunctionInValues(Text text, std::size_t pos, Text function) {
    return UnsupportedError(
        text, pos,
        "関数「" + ToUtf8(function) + "」には対応していません (VALUES には値だけを書きます)");
}
Status ValueExpression(Text text, std::size_t pos, Text op) {
    return UnsupportedError(
        text, pos,
        "値の式 (演算子「" + ToUtf8(op) + "」) には対応していません (VALUES には値だけを書きます)");
}
}  // namespace jet::sql::errors
