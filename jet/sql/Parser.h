// Parser: Jet SQL text (UTF-16, as the program sends it, trailing blanks and CR LF included) to
// one Statement. Handles SELECT, INSERT … SELECT / VALUES, DELETE, CREATE TABLE and DROP TABLE
// with the IN clause for outside Jet files and Paradox folders.
#pragma once

#include <string_view>

#include "base/Status.h"
#include "jet/Foundation.h"
#include "jet/sql/Ast.h"

namespace jet::sql {

// The statement, or kSyntax with a Japanese message showing the line, the column and the text
// where it breaks off; kUnsupported (also showing where, and naming the words) for Jet SQL this
// provider does not run: clauses (WHERE, ORDER BY, GROUP BY, HAVING, UNION), functions such as
// COUNT(*), expressions, aliases, joins and subqueries, UPDATE and the other statements, other
// drivers' IN clauses.
Result<Statement> Parse(std::u16string_view text);

}  // namespace jet::sql
