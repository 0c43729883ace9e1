// SyntaxError: the Japanese messages of statements that do not parse, each showing where the
// text breaks the rules. Every message takes the statement's `text` and `pos`, an offset (UTF-16
// units) into it; lines are counted at LF, columns in characters from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Status.h"

namespace jet::sql::errors {

// kSyntax with "SQL 文の構文エラー (L 行 C 文字目、「…」の付近): what。".
base::Status SyntaxError(std::u16string_view text, std::size_t pos, std::string_view what);
// kUnsupported for something that parses as Jet SQL but that this provider does not run, with the
// same position information.
base::Status UnsupportedError(std::u16string_view text, std::size_t pos, std::string_view what);

// What a name in the statement names, as the message asks for it.
enum class NameKind { kTable, kColumn, kColumnOrStar, kConstraint };

// The tokens (kSyntax).
base::Status UnclosedString(std::u16string_view text, std::size_t pos);
base::Status UnclosedBracket(std::u16string_view text, std::size_t pos);
base::Status EmptyBrackets(std::u16string_view text, std::size_t pos);
base::Status UnclosedDate(std::u16string_view text, std::size_t pos);
base::Status LetterAfterNumber(std::u16string_view text, std::size_t pos);
base::Status StrayCharacter(std::u16string_view text, std::size_t pos);

// The grammar (kSyntax).
base::Status EmptyStatement(std::u16string_view text, std::size_t pos);
base::Status UnknownStatement(std::u16string_view text, std::size_t pos);
base::Status ExtraWords(std::u16string_view text, std::size_t pos);
base::Status KeywordExpected(std::u16string_view text, std::size_t pos, std::string_view keyword);
base::Status SymbolExpected(std::u16string_view text, std::size_t pos, char symbol);
// `reserved`: the word there is a reserved word, which a name must put in [ ].
base::Status NameExpected(std::u16string_view text, std::size_t pos, NameKind kind, bool reserved);
base::Status SourceExpected(std::u16string_view text, std::size_t pos);
base::Status EmptyDatabaseName(std::u16string_view text, std::size_t pos);
base::Status FolderGivenTwice(std::u16string_view text, std::size_t pos);
base::Status NoParadoxFolder(std::u16string_view text, std::size_t pos);
base::Status SelectOrValuesExpected(std::u16string_view text, std::size_t pos);
base::Status ValueExpected(std::u16string_view text, std::size_t pos);
base::Status NumberOutOfRange(std::u16string_view text, std::size_t pos, const std::string& number);
base::Status TooManyDigits(std::u16string_view text, std::size_t pos, const std::string& number);
base::Status TooManyDecimals(std::u16string_view text, std::size_t pos, const std::string& number);
base::Status BadDate(std::u16string_view text, std::size_t pos, const std::string& date);
base::Status KeyGivenTwice(std::u16string_view text, std::size_t pos);
base::Status ColumnKeyGivenTwice(std::u16string_view text, std::size_t pos);
base::Status NoColumns(std::u16string_view text, std::size_t pos);
base::Status TypeExpected(std::u16string_view text, std::size_t pos);
base::Status UnknownType(std::u16string_view text, std::size_t pos, std::u16string_view type);
base::Status SizeNotAllowed(std::u16string_view text, std::size_t pos);
base::Status ScaleOnlyForDecimal(std::u16string_view text, std::size_t pos);
base::Status SizeExpected(std::u16string_view text, std::size_t pos);

// Jet SQL that this provider does not run (kUnsupported).
base::Status UnsupportedClause(std::u16string_view text, std::size_t pos,
                               const std::string& clause);
base::Status UnsupportedStatement(std::u16string_view text, std::size_t pos,
                                  std::u16string_view verb);
base::Status UnsupportedWord(std::u16string_view text, std::size_t pos, std::u16string_view word);
base::Status UnsupportedSetting(std::u16string_view text, std::size_t pos,
                                std::u16string_view setting);
base::Status UnsupportedDriver(std::u16string_view text, std::size_t pos,
                               std::u16string_view driver);
base::Status SelectInto(std::u16string_view text, std::size_t pos);
base::Status Subquery(std::u16string_view text, std::size_t pos);
base::Status SeveralTables(std::u16string_view text, std::size_t pos);
base::Status Join(std::u16string_view text, std::size_t pos, const std::string& join);
base::Status TableAlias(std::u16string_view text, std::size_t pos);
base::Status ColumnAlias(std::u16string_view text, std::size_t pos);
base::Status FunctionInSelect(std::u16string_view text, std::size_t pos,
                              std::u16string_view function);
base::Status QualifiedColumn(std::u16string_view text, std::size_t pos, std::u16string_view table);
base::Status ColumnExpression(std::u16string_view text, std::size_t pos, std::u16string_view op);
base::Status FunctionInValues(std::u16string_view text, std::size_t pos,
                              std::u16string_view function);
base::Status ValueExpression(std::u16string_view text, std::size_t pos, std::u16string_view op);
base::Status UnsupportedDrop(std::u16string_view text, std::size_t pos);
base::Status UnsupportedCreate(std::u16string_view text, std::size_t pos);

}  // namespace jet::sql::errors
