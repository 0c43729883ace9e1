// Parser: Jet SQL text (UTF-16, as the program sends it, trailing blanks and CR LF included) to
// one Statement. Handles SELECT, INSERT … SELECT / VALUES, DELETE, CREATE TABLE and DROP TABLE
// with the IN clause for outside Jet files and Paradox folders.
//
// The grammar it accepts (EBNF; keywords in capitals match in any ASCII case; word, bracketed,
// string, number, date and the symbols are the Lexer's tokens):
//
//   statement   = ( select | insert | delete | create | drop ) [ ";" ] ;
//   select      = "SELECT" ( "*" | name { "," name } ) "FROM" table ;
//   insert      = "INSERT" "INTO" table [ "(" name { "," name } ")" ]
//                 ( select | "VALUES" row { "," row } ) ;
//   row         = "(" operand { "," operand } ")" ;
//   operand     = "?" | literal ;
//   literal     = string | "NULL" | "TRUE" | "YES" | "ON" | "FALSE" | "NO" | "OFF" | date
//               | [ "+" | "-" ] number ;
//   delete      = "DELETE" [ "*" ] "FROM" table ;
//   drop        = "DROP" "TABLE" table ;
//   create      = "CREATE" "TABLE" table "(" element { "," element } ")" ;
//   element     = key | column ;
//   key         = [ "CONSTRAINT" name ] "PRIMARY" "KEY" "(" name { "," name } ")" ;
//   column      = name type [ "(" size [ "," size ] ")" ]
//                 { "NOT" "NULL" | "NULL" | [ "CONSTRAINT" name ] "PRIMARY" "KEY" } ;
//   type        = "TEXT" | "CHAR" | "VARCHAR" | "CHARACTER" | "MEMO" | "LONGTEXT"
//               | "LONG" | "INTEGER" | "INT" | "SHORT" | "SMALLINT" | "BYTE"
//               | "DOUBLE" | "FLOAT" | "REAL" | "SINGLE" | "CURRENCY" | "MONEY"
//               | "DATETIME" | "DATE" | "TIME" | "BIT" | "YESNO" | "LOGICAL"
//               | "COUNTER" | "AUTOINCREMENT" | "DECIMAL" | "NUMERIC"
//               | "BINARY" | "VARBINARY" | "LONGBINARY" | "OLEOBJECT" | "IMAGE" ;
//   size        = number ;                       (* digits only, at most 9 *)
//   table       = name [ "IN" source ] ;
//   source      = string [ string | bracketed ] ; (* the path, then the connect text *)
//   name        = word | bracketed ;             (* a word that is not a reserved word *)
//
// Reserved (a name only in brackets): SELECT FROM IN INSERT INTO VALUES DELETE CREATE DROP TABLE
// NULL NOT PRIMARY KEY CONSTRAINT WHERE ORDER GROUP BY AND OR AS DISTINCT TRUE FALSE UPDATE SET
// JOIN UNION HAVING.
//
// The connect text after the path is `[ driver ] { ";" [ "DATABASE" "=" folder ] }`, blanks
// around each part ignored. Without a connect text, or with an empty driver and no DATABASE, the
// path names a Jet file and must not be empty; the drivers "Paradox 3.x", "4.x", "5.x" and "7.x"
// name a Paradox folder, given as the path or as DATABASE (the same folder when both are given).
// A date is #Y-M-D#, #Y-M-D H:M[:S]# or #H:M[:S]# (a year of up to 4 digits, the other parts
// of up to 2, '/' may stand for '-'), a day that exists and a valid time of day. A number
// without a point or an exponent whose magnitude fits a signed 64-bit integer is an integer;
// with an exponent, a finite double; otherwise an exact decimal of at most 38 digits (leading
// zeros not counted) and at most 38 after the point.
// Rules the grammar does not show: a CREATE TABLE has at least one column and at most one
// primary key (the columns marked PRIMARY KEY together, or one key element, not both), and a
// column is marked PRIMARY KEY once; a size is given only to the text types (TEXT, CHAR,
// VARCHAR, CHARACTER), the binary ones (BINARY, VARBINARY) and the decimal ones (DECIMAL,
// NUMERIC), a second number (the scale) only to the decimal ones.
//
// Jet SQL outside this grammar is reported as unsupported (not as a syntax error) where it
// stands, in these places and no others:
//   - a statement starting UPDATE, ALTER, TRANSFORM or PARAMETERS; DROP or CREATE not followed
//     by TABLE;
//   - after a whole statement: WHERE, ORDER [BY], GROUP [BY], HAVING, UNION;
//   - in a select: DISTINCT or TOP after SELECT; after a column name "(" (a function), "."
//     (a qualified name), AS (an alias) or an operator (+ - * / & = < > ^ \); INTO before FROM;
//     "(" after FROM (a subquery); after the table "," (several tables), JOIN, INNER, LEFT,
//     RIGHT, OUTER or CROSS (a join), AS, a word that is not reserved or a bracketed name (an
//     alias);
//   - in a VALUES row: a word followed by "(" (a function), an operator after an operand;
//   - in a connect text: a setting other than DATABASE=, a driver other than those above.
#pragma once

#include <string_view>

#include "base/Status.h"
#include "jet/sql/Ast.h"

namespace jet::sql {

// The statement, or kSyntax with a Japanese message showing the line, the column and the text
// where it breaks off; kUnsupported (also showing where, and naming the words) for Jet SQL this
// provider does not run: clauses (WHERE, ORDER BY, GROUP BY, HAVING, UNION), functions such as
// COUNT(*), expressions, aliases, joins and subqueries, UPDATE and the other statements, other
// drivers' IN clauses.
base::Result<Statement> Parse(std::u16string_view text);

}  // namespace jet::sql
