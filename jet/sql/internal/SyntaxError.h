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

// The faults that need no word of the statement to be told; those from kSelectInto on are Jet
// SQL that this provider does not run (kUnsupported), the others are errors (kSyntax).
enum class Syntax {
    kUnclosedString,
    kUnclosedBracket,
    kEmptyBrackets,
    kUnclosedDate,
    kLetterAfterNumber,
    kStrayCharacter,
    kEmptyStatement,
    kUnknownStatement,
    kExtraWords,
    kSourceExpected,
    kEmptyDatabaseName,
    kFolderGivenTwice,
    kNoParadoxFolder,
    kSelectOrValuesExpected,
    kValueExpected,
    kKeyGivenTwice,
    kColumnKeyGivenTwice,
    kNoColumns,
    kTypeExpected,
    kSizeNotAllowed,
    kScaleOnlyForDecimal,
    kSizeExpected,
    // Jet SQL that this provider does not run.
    kSelectInto,
    kSubquery,
    kSeveralTables,
    kTableAlias,
    kColumnAlias,
    kUnsupportedDrop,
    kUnsupportedCreate,
};
base::Status Error(std::u16string_view text, std::size_t pos, Syntax fault);

// What a name in the statement names, as the message asks for it.
enum class NameKind { kTable, kColumn, kColumnOrStar, kConstraint };

// Faults told with words of the statement (kSyntax).
base::Status KeywordExpected(std::u16string_view text, std::size_t pos, std::string_view keyword);
base::Status SymbolExpected(std::u16string_view text, std::size_t pos, char symbol);
// `reserved`: the word there is a reserved word, which a name must put in [ ].
base::Status NameExpected(std::u16string_view text, std::size_t pos, NameKind kind, bool reserved);
base::Status NumberOutOfRange(std::u16string_view text, std::size_t pos, const std::string& number);
base::Status TooManyDigits(std::u16string_view text, std::size_t pos, const std::string& number);
base::Status TooManyDecimals(std::u16string_view text, std::size_t pos, const std::string& number);
base::Status BadDate(std::u16string_view text, std::size_t pos, const std::string& date);
base::Status UnknownType(std::u16string_view text, std::size_t pos, std::u16string_view type);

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
base::Status Join(std::u16string_view text, std::size_t pos, const std::string& join);
base::Status FunctionInSelect(std::u16string_view text, std::size_t pos,
                              std::u16string_view function);
base::Status QualifiedColumn(std::u16string_view text, std::size_t pos, std::u16string_view table);
base::Status ColumnExpression(std::u16string_view text, std::size_t pos, std::u16string_view op);
base::Status FunctionInValues(std::u16string_view text, std::size_t pos,
                              std::u16string_view function);
base::Status ValueExpression(std::u16string_view text, std::size_t pos, std::u16string_view op);

}  // namespace jet::sql::errors
