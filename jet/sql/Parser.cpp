// Recursive-descent parser over the token list.
#include "jet/sql/Parser.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/DateTime.h"
#include "base/TextCodec.h"
#include "jet/sql/internal/Lexer.h"
#include "jet/sql/internal/SyntaxError.h"

namespace jet::sql {
using base::CivilDate;
using base::DaysOfDate;
using base::Decimal;
using base::kMsPerDay;
using base::kOleEpochDays;
using base::Result;
using base::Status;
using base::ToUtf8;
using base::Value;
using errors::NameKind;
using errors::Syntax;

namespace {

// Words that ParseName refuses without brackets. Words such as TOP, YES, LEFT or ALTER are not in
// the list although the parser gives them a meaning in certain places, so they still work as names
// elsewhere. Adding a word makes existing statements with a column of that name fail until it is
// bracketed.
constexpr std::string_view kReserved[] = {
    "SELECT", "FROM",   "IN",   "INSERT", "INTO",    "VALUES", "DELETE",     "CREATE",
    "DROP",   "TABLE",  "NULL", "NOT",    "PRIMARY", "KEY",    "CONSTRAINT", "WHERE",
    "ORDER",  "GROUP",  "BY",   "AND",    "OR",      "AS",     "DISTINCT",   "TRUE",
    "FALSE",  "UPDATE", "SET",  "JOIN",   "UNION",   "HAVING",
};

bool IsReserved(std::u16string_view word) {
    for (std::string_view k : kReserved) {
        if (EqualsKeyword(word, k)) return true;
    }
    return false;
}

std::string Utf8(std::u16string_view s) { return ToUtf8(s); }

// One statement over the token list: one method a production of the grammar in Parser.h, each
// consuming its tokens or returning the error at the first token that does not fit. The list
// always ends with the kEnd token, so that looking ahead never runs off it.
class Parser {
  public:
    Parser(std::u16string_view text, std::vector<Token> tokens)
        : text_(text), toks_(std::move(tokens)) {
        // Peek and Advance use toks_.back() as the stop, so an empty list or one without kEnd
        // would break both.
        assert(!toks_.empty() && toks_.back().kind == TokenKind::kEnd);
    }

    Result<Statement> Run() {
        ASSIGN_OR_RETURN(Statement statement, ParseStatement());
        if (IsSymbol(Peek(), u';')) Advance();
        const Token& end = Peek();
        if (end.kind != TokenKind::kEnd) {
            // A clause Jet SQL has but this provider does not run is told apart from plain
            // garbage, so that the user learns that the statement itself is not wrong.
            if (IsKeyword(end, "WHERE") || IsKeyword(end, "ORDER") || IsKeyword(end, "GROUP") ||
                IsKeyword(end, "HAVING") || IsKeyword(end, "UNION")) {
                // ORDER BY and GROUP BY are named with their BY.
                const std::string clause =
                    Utf8(end.text) + (IsKeyword(Peek(1), "BY") ? " " + Utf8(Peek(1).text) : "");
                return errors::UnsupportedClause(text_, end.pos, clause);
            }
            return errors::Error(text_, end.pos, Syntax::kExtraWords);
        }
        return statement;
    }

  private:
    Result<Statement> ParseStatement() {
        const Token& t = Peek();
        if (IsKeyword(t, "SELECT")) {
            ASSIGN_OR_RETURN(SelectStatement select, ParseSelect());
            return Statement(std::move(select));
        }
        if (IsKeyword(t, "INSERT")) return ParseInsert();
        if (IsKeyword(t, "DELETE")) return ParseDelete();
        if (IsKeyword(t, "CREATE")) return ParseCreate();
        if (IsKeyword(t, "DROP")) return ParseDrop();
        if (IsKeyword(t, "UPDATE") || IsKeyword(t, "ALTER") || IsKeyword(t, "TRANSFORM") ||
            IsKeyword(t, "PARAMETERS")) {
            return errors::UnsupportedStatement(text_, t.pos, t.text);
        }
        if (t.kind == TokenKind::kEnd) return errors::Error(text_, t.pos, Syntax::kEmptyStatement);
        return errors::Error(text_, t.pos, Syntax::kUnknownStatement);
    }

    const Token& Peek(std::size_t ahead = 0) const {
        std::size_t k = at_ + ahead;
        return k < toks_.size() ? toks_[k] : toks_.back();
    }
    const Token& Advance() {
        const Token& t = Peek();
        if (at_ < toks_.size() - 1) ++at_;
        return t;
    }
    static bool IsKeyword(const Token& t, std::string_view k) {
        return t.kind == TokenKind::kWord && EqualsKeyword(t.text, k);
    }
    static bool IsSymbol(const Token& t, char16_t c) {
        return t.kind == TokenKind::kSymbol && t.text.size() == 1 && t.text[0] == c;
    }
    Status Expect(std::string_view keyword) {
        if (!IsKeyword(Peek(), keyword)) {
            return errors::KeywordExpected(text_, Peek().pos, keyword);
        }
        Advance();
        return Status::Ok();
    }
    Status ExpectSymbol(char16_t c) {
        if (!IsSymbol(Peek(), c)) {
            return errors::SymbolExpected(text_, Peek().pos, static_cast<char>(c));
        }
        Advance();
        return Status::Ok();
    }

    // A table or column name: an unquoted word that is not reserved, or a bracketed name.
    Result<std::u16string> ParseName(NameKind what) {
        const Token& t = Peek();
        if (t.kind == TokenKind::kBracketed) {
            Advance();
            return t.text;
        }
        if (t.kind == TokenKind::kWord) {
            if (IsReserved(t.text)) return errors::NameExpected(text_, t.pos, what, true);
            Advance();
            return t.text;
        }
        return errors::NameExpected(text_, t.pos, what, false);
    }

    Result<std::vector<std::u16string>> ParseNameList(NameKind what) {
        std::vector<std::u16string> names;
        while (true) {
            ASSIGN_OR_RETURN(auto name, ParseName(what));
            names.push_back(std::move(name));
            if (!IsSymbol(Peek(), u',')) break;
            Advance();
        }
        return names;
    }

    Result<TableRef> ParseTableRef() {
        TableRef ref;
        ref.position = Peek().pos;
        ASSIGN_OR_RETURN(ref.name, ParseName(NameKind::kTable));
        if (IsKeyword(Peek(), "IN")) {
            Advance();
            ASSIGN_OR_RETURN(ref.source, ParseSource());
        }
        return ref;
    }

    // IN "file" | IN "" [Paradox 5.x;DATABASE=folder] | IN "folder" "Paradox 5.x;"
    Result<Source> ParseSource() {
        const Token& path_tok = Peek();
        if (path_tok.kind != TokenKind::kString) {
            return errors::Error(text_, path_tok.pos, Syntax::kSourceExpected);
        }
        Advance();
        const Token& next = Peek();
        Source src;
        if (next.kind != TokenKind::kString && next.kind != TokenKind::kBracketed) {
            if (path_tok.text.empty()) {
                return errors::Error(text_, path_tok.pos, Syntax::kEmptyDatabaseName);
            }
            src.kind = Source::Kind::kJetFile;
            src.path = path_tok.text;
            return src;
        }
        Advance();
        // The connect text: the driver name, then ';'-separated key=value settings. A setting
        // other than DATABASE (a password, say) is refused rather than ignored, since ignoring it
        // would run the statement on other terms than the user wrote.
        std::u16string_view connect = next.text;
        std::size_t semi = connect.find(u';');
        std::u16string_view driver = Trim(connect.substr(0, semi));
        std::u16string database;
        bool has_database = false;
        while (semi != std::u16string_view::npos) {
            std::size_t start = semi + 1;
            semi = connect.find(u';', start);
            std::u16string_view item = Trim(
                connect.substr(start, semi == std::u16string_view::npos ? semi : semi - start));
            if (item.empty()) continue;
            std::size_t eq = item.find(u'=');
            std::u16string_view key = Trim(item.substr(0, eq));
            if (eq != std::u16string_view::npos && EqualsKeyword(key, "DATABASE")) {
                database = std::u16string(Trim(item.substr(eq + 1)));
                has_database = true;
            } else {
                return errors::UnsupportedSetting(text_, next.pos, item);
            }
        }
        if (driver.empty()) {
            if (has_database || path_tok.text.empty()) {
                return errors::Error(text_, next.pos, Syntax::kEmptyDatabaseName);
            }
            src.kind = Source::Kind::kJetFile;
            src.path = path_tok.text;
            return src;
        }
        if (!IsParadoxDriver(driver)) {
            return errors::UnsupportedDriver(text_, next.pos, driver);
        }
        // The path and DATABASE are two ways of naming the folder; when both are given and
        // differ, either guess could write into the wrong folder.
        if (!path_tok.text.empty() && has_database && database != path_tok.text) {
            return errors::Error(text_, next.pos, Syntax::kFolderGivenTwice);
        }
        src.kind = Source::Kind::kParadoxFolder;
        src.path = path_tok.text.empty() ? database : path_tok.text;
        if (src.path.empty()) {
            return errors::Error(text_, next.pos, Syntax::kNoParadoxFolder);
        }
        return src;
    }

    // Strips blanks and tabs at both ends. The result is a view into s, so s has to outlive it.
    static std::u16string_view Trim(std::u16string_view s) {
        while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
        return s;
    }

    // A closed list, compared without regard to ASCII case; another version number counts as an
    // unknown driver.
    static bool IsParadoxDriver(std::u16string_view d) {
        return EqualsKeyword(d, "PARADOX 3.X") || EqualsKeyword(d, "PARADOX 4.X") ||
               EqualsKeyword(d, "PARADOX 5.X") || EqualsKeyword(d, "PARADOX 7.X");
    }

    Result<SelectStatement> ParseSelect() {
        RETURN_IF_ERROR(Expect("SELECT"));
        SelectStatement s;
        const Token& t = Peek();
        if (IsKeyword(t, "DISTINCT") || IsKeyword(t, "TOP")) {
            return errors::UnsupportedWord(text_, t.pos, t.text);
        }
        if (IsSymbol(t, u'*')) {
            Advance();
            s.star = true;
        } else {
            while (true) {
                ASSIGN_OR_RETURN(auto name, ParseName(NameKind::kColumnOrStar));
                RETURN_IF_ERROR(CheckPlainColumn(name));
                s.columns.push_back(std::move(name));
                if (!IsSymbol(Peek(), u',')) break;
                Advance();
            }
        }
        if (IsKeyword(Peek(), "INTO")) {
            return errors::Error(text_, Peek().pos, Syntax::kSelectInto);
        }
        RETURN_IF_ERROR(Expect("FROM"));
        if (IsSymbol(Peek(), u'(')) {
            return errors::Error(text_, Peek().pos, Syntax::kSubquery);
        }
        ASSIGN_OR_RETURN(s.from, ParseTableRef());
        const Token& after = Peek();
        if (IsSymbol(after, u',')) {
            return errors::Error(text_, after.pos, Syntax::kSeveralTables);
        }
        if (IsKeyword(after, "JOIN") || IsKeyword(after, "INNER") || IsKeyword(after, "LEFT") ||
            IsKeyword(after, "RIGHT") || IsKeyword(after, "OUTER") || IsKeyword(after, "CROSS")) {
            const std::string join =
                IsKeyword(after, "JOIN") ? "JOIN" : Utf8(after.text) + " … JOIN";
            return errors::Join(text_, after.pos, join);
        }
        if (IsKeyword(after, "AS") || (after.kind == TokenKind::kWord && !IsReserved(after.text)) ||
            after.kind == TokenKind::kBracketed) {
            return errors::Error(text_, after.pos, Syntax::kTableAlias);
        }
        return s;
    }

    // What may follow a column name in the SELECT list: a function call, a table-qualified name,
    // an alias or an expression are Jet SQL this provider does not run.
    Status CheckPlainColumn(const std::u16string& name) {
        const Token& t = Peek();
        if (IsSymbol(t, u'(')) {
            return errors::FunctionInSelect(text_, t.pos, name);
        }
        if (IsSymbol(t, u'.')) {
            return errors::QualifiedColumn(text_, t.pos, name);
        }
        if (IsKeyword(t, "AS")) {
            return errors::Error(text_, t.pos, Syntax::kColumnAlias);
        }
        if (IsOperator(t)) {
            return errors::ColumnExpression(text_, t.pos, t.text);
        }
        return Status::Ok();
    }

    // The '*' counts as an operator, which holds only behind a name or a value. At the start of a
    // SELECT list it is the star and is handled before this is called.
    static bool IsOperator(const Token& t) {
        if (t.kind != TokenKind::kSymbol || t.text.size() != 1) return false;
        const char16_t c = t.text[0];
        return c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'&' || c == u'=' ||
               c == u'<' || c == u'>' || c == u'^' || c == u'\\';
    }

    Result<Statement> ParseInsert() {
        RETURN_IF_ERROR(Expect("INSERT"));
        RETURN_IF_ERROR(Expect("INTO"));
        InsertStatement ins;
        ASSIGN_OR_RETURN(ins.target, ParseTableRef());
        if (IsSymbol(Peek(), u'(')) {
            Advance();
            ASSIGN_OR_RETURN(ins.columns, ParseNameList(NameKind::kColumn));
            RETURN_IF_ERROR(ExpectSymbol(u')'));
        }
        if (IsKeyword(Peek(), "SELECT")) {
            ASSIGN_OR_RETURN(auto sel, ParseSelect());
            ins.select = std::move(sel);
        } else if (IsKeyword(Peek(), "VALUES")) {
            Advance();
            while (true) {
                RETURN_IF_ERROR(ExpectSymbol(u'('));
                std::vector<Operand> row;
                while (true) {
                    if (IsSymbol(Peek(), u'?')) {
                        Advance();
                        row.push_back(Operand{Value::Null(), ins.parameter_count++});
                    } else {
                        if (Peek().kind == TokenKind::kWord && IsSymbol(Peek(1), u'(')) {
                            return errors::FunctionInValues(text_, Peek().pos, Peek().text);
                        }
                        ASSIGN_OR_RETURN(Value v, ParseLiteral());
                        row.push_back(Operand{std::move(v), -1});
                    }
                    if (IsOperator(Peek())) {
                        return errors::ValueExpression(text_, Peek().pos, Peek().text);
                    }
                    if (!IsSymbol(Peek(), u',')) break;
                    Advance();
                }
                RETURN_IF_ERROR(ExpectSymbol(u')'));
                ins.values.push_back(std::move(row));
                if (!IsSymbol(Peek(), u',')) break;
                Advance();
            }
        } else {
            return errors::Error(text_, Peek().pos, Syntax::kSelectOrValuesExpected);
        }
        return Statement(std::move(ins));
    }

    Result<Value> ParseLiteral() {
        const Token& t = Peek();
        if (t.kind == TokenKind::kString) {
            Advance();
            return Value::Text(t.text);
        }
        if (IsKeyword(t, "NULL")) {
            Advance();
            return Value::Null();
        }
        if (IsKeyword(t, "TRUE") || IsKeyword(t, "YES") || IsKeyword(t, "ON")) {
            Advance();
            return Value::Bool(true);
        }
        if (IsKeyword(t, "FALSE") || IsKeyword(t, "NO") || IsKeyword(t, "OFF")) {
            Advance();
            return Value::Bool(false);
        }
        if (t.kind == TokenKind::kDate) {
            Advance();
            return ParseDateLiteral(t);
        }
        bool negative = false;
        std::size_t sign_pos = t.pos;
        if (IsSymbol(t, u'-') || IsSymbol(t, u'+')) {
            negative = IsSymbol(t, u'-');
            Advance();
        }
        const Token& num = Peek();
        if (num.kind != TokenKind::kNumber) {
            return errors::Error(text_, num.pos, Syntax::kValueExpected);
        }
        Advance();
        return ParseNumber(num, negative, sign_pos);
    }

    Result<Value> ParseNumber(const Token& num, bool negative, std::size_t pos) {
        std::string s = Utf8(num.text);
        bool has_exp = s.find_first_of("eE") != std::string::npos;
        bool has_point = s.find('.') != std::string::npos;
        if (has_exp) {
            std::string full = (negative ? "-" : "") + s;
            double d = 0;
            auto [p, ec] = std::from_chars(full.data(), full.data() + full.size(), d);
            if (ec != std::errc() || p != full.data() + full.size() || !std::isfinite(d)) {
                return errors::NumberOutOfRange(text_, pos, full);
            }
            return Value::Double(d);
        }
        // Without an exponent the literal is kept exactly, as the decimal it is written as: a
        // value that reaches a key or a currency field must not be rounded through a double.
        // Leading zeros do not count towards the 38 digits a decimal holds; every digit after
        // the point counts towards the scale, which is checked before it grows, since it is held
        // in a byte that would wrap round and silently move the point.
        Decimal dec;
        dec.negative = negative;
        int digits = 0;
        bool seen_point = false;
        bool significant = false;
        for (char ch : s) {
            if (ch == '.') {
                seen_point = true;
                continue;
            }
            assert(ch >= '0' && ch <= '9');  // the lexer's number: digits and one point
            if (ch != '0') significant = true;
            if (significant) ++digits;
            if (digits > 38) {
                return errors::TooManyDigits(text_, pos, s);
            }
            dec.mantissa = dec.mantissa * 10 + static_cast<unsigned>(ch - '0');
            if (seen_point) {
                if (dec.scale == 38) return errors::TooManyDecimals(text_, pos, s);
                ++dec.scale;
            }
        }
        // An integer stays an integer while it fits; a larger one becomes an exact decimal
        // rather than a double that would lose its last digits.
        if (!has_point && dec.mantissa <= static_cast<unsigned __int128>(INT64_MAX)) {
            auto v = static_cast<std::int64_t>(dec.mantissa);
            return Value::Int(negative ? -v : v);
        }
        if (dec.mantissa == 0) dec.negative = false;
        return Value::Dec(dec);
    }

    // #YYYY-MM-DD#, #YYYY-MM-DD HH:MM[:SS]#, #HH:MM[:SS]# ('/' may replace '-'), as a timestamp
    // (a time alone falls on 1899-12-30, the day zero of Jet dates).
    Result<Value> ParseDateLiteral(const Token& t) {
        std::string s = Utf8(t.text);
        auto bad = [&]() { return errors::BadDate(text_, t.pos, s); };
        std::size_t k = 0;
        auto skip_blanks = [&]() {
            while (k < s.size() && s[k] == ' ') ++k;
        };
        auto number = [&](int max_digits, int* out) {
            int v = 0, n = 0;
            while (k < s.size() && s[k] >= '0' && s[k] <= '9' && n < max_digits) {
                v = v * 10 + (s[k++] - '0');
                ++n;
            }
            *out = v;
            return n > 0;
        };
        skip_blanks();
        std::int64_t days = kOleEpochDays;
        std::int64_t ms = 0;
        // A separator of a date anywhere means a date comes first; otherwise it is a time alone.
        bool has_date = s.find_first_of("-/") != std::string::npos;
        if (has_date) {
            int y, m, d;
            if (!number(4, &y) || k >= s.size() || (s[k] != '-' && s[k] != '/')) return bad();
            char sep = s[k++];
            if (!number(2, &m) || k >= s.size() || s[k] != sep) return bad();
            ++k;
            if (!number(2, &d)) return bad();
            const std::optional<std::int64_t> day = DaysOfDate(CivilDate{y, m, d});
            if (!day) return bad();
            days = *day;
            skip_blanks();
        }
        if (k < s.size()) {
            int h, mi, sec = 0;
            if (!number(2, &h) || k >= s.size() || s[k] != ':') return bad();
            ++k;
            if (!number(2, &mi)) return bad();
            if (k < s.size() && s[k] == ':') {
                ++k;
                if (!number(2, &sec)) return bad();
            }
            if (h > 23 || mi > 59 || sec > 59) return bad();
            ms = ((h * 60LL + mi) * 60 + sec) * 1000;
            skip_blanks();
        } else if (!has_date) {
            return bad();
        }
        if (k != s.size()) return bad();
        return Value::Timestamp(days * kMsPerDay + ms);
    }

    // DELETE FROM t and DELETE * FROM t mean the same. There is no place for a condition; Run
    // reports a WHERE that follows.
    Result<Statement> ParseDelete() {
        RETURN_IF_ERROR(Expect("DELETE"));
        if (IsSymbol(Peek(), u'*')) Advance();
        RETURN_IF_ERROR(Expect("FROM"));
        DeleteStatement del;
        ASSIGN_OR_RETURN(del.table, ParseTableRef());
        return Statement(std::move(del));
    }

    Result<Statement> ParseDrop() {
        RETURN_IF_ERROR(Expect("DROP"));
        if (!IsKeyword(Peek(), "TABLE")) {
            return errors::Error(text_, Peek().pos, Syntax::kUnsupportedDrop);
        }
        Advance();
        DropTableStatement drop;
        ASSIGN_OR_RETURN(drop.table, ParseTableRef());
        return Statement(std::move(drop));
    }

    Result<Statement> ParseCreate() {
        RETURN_IF_ERROR(Expect("CREATE"));
        if (!IsKeyword(Peek(), "TABLE")) {
            return errors::Error(text_, Peek().pos, Syntax::kUnsupportedCreate);
        }
        Advance();
        CreateTableStatement create;
        ASSIGN_OR_RETURN(create.table, ParseTableRef());
        RETURN_IF_ERROR(ExpectSymbol(u'('));
        // The primary key is given once: by the columns marked PRIMARY KEY (together one key of
        // those columns in their order) or by one key element. Both at once would leave open
        // which key is meant, so that is an error wherever the second one stands.
        bool table_key = false;
        while (true) {
            if (IsKeyword(Peek(), "CONSTRAINT") || IsKeyword(Peek(), "PRIMARY")) {
                const std::size_t at = Peek().pos;
                if (IsKeyword(Peek(), "CONSTRAINT")) {
                    Advance();
                    RETURN_IF_ERROR(ParseName(NameKind::kConstraint).status());
                }
                RETURN_IF_ERROR(Expect("PRIMARY"));
                RETURN_IF_ERROR(Expect("KEY"));
                RETURN_IF_ERROR(ExpectSymbol(u'('));
                ASSIGN_OR_RETURN(auto keys, ParseNameList(NameKind::kColumn));
                RETURN_IF_ERROR(ExpectSymbol(u')'));
                if (table_key || !create.primary_key.empty()) {
                    return errors::Error(text_, at, Syntax::kKeyGivenTwice);
                }
                table_key = true;
                create.primary_key = std::move(keys);
            } else {
                ASSIGN_OR_RETURN(auto col, ParseColumn());
                if (col.primary_key) {
                    if (table_key) return errors::Error(text_, Peek().pos, Syntax::kKeyGivenTwice);
                    create.primary_key.push_back(col.name);
                }
                create.columns.push_back(std::move(col));
            }
            if (IsSymbol(Peek(), u',')) {
                Advance();
                continue;
            }
            break;
        }
        RETURN_IF_ERROR(ExpectSymbol(u')'));
        if (create.columns.empty()) return errors::Error(text_, Peek().pos, Syntax::kNoColumns);
        return Statement(std::move(create));
    }

    Result<ColumnSpec> ParseColumn() {
        ColumnSpec col;
        ASSIGN_OR_RETURN(col.name, ParseName(NameKind::kColumn));
        const Token& t = Peek();
        if (t.kind != TokenKind::kWord) return errors::Error(text_, t.pos, Syntax::kTypeExpected);
        struct TypeName {
            std::string_view name;
            SqlType type;
        };
        static constexpr TypeName kTypes[] = {
            {"TEXT", SqlType::kText},
            {"CHAR", SqlType::kText},
            {"VARCHAR", SqlType::kText},
            {"CHARACTER", SqlType::kText},
            {"MEMO", SqlType::kMemo},
            {"LONGTEXT", SqlType::kMemo},
            {"LONG", SqlType::kLong},
            {"INTEGER", SqlType::kLong},
            {"INT", SqlType::kLong},
            {"SHORT", SqlType::kShort},
            {"SMALLINT", SqlType::kShort},
            {"BYTE", SqlType::kByte},
            {"DOUBLE", SqlType::kDouble},
            {"FLOAT", SqlType::kDouble},
            {"REAL", SqlType::kDouble},
            {"SINGLE", SqlType::kSingle},
            {"CURRENCY", SqlType::kCurrency},
            {"MONEY", SqlType::kCurrency},
            {"DATETIME", SqlType::kDateTime},
            {"DATE", SqlType::kDate},
            {"TIME", SqlType::kTime},
            {"BIT", SqlType::kBit},
            {"YESNO", SqlType::kBit},
            {"LOGICAL", SqlType::kBit},
            {"COUNTER", SqlType::kCounter},
            {"AUTOINCREMENT", SqlType::kCounter},
            {"DECIMAL", SqlType::kDecimal},
            {"NUMERIC", SqlType::kDecimal},
            {"BINARY", SqlType::kBinary},
            {"VARBINARY", SqlType::kBinary},
            {"LONGBINARY", SqlType::kLongBinary},
            {"OLEOBJECT", SqlType::kLongBinary},
            {"IMAGE", SqlType::kLongBinary},
        };
        bool found = false;
        for (const TypeName& tn : kTypes) {
            if (EqualsKeyword(t.text, tn.name)) {
                col.type = tn.type;
                found = true;
                break;
            }
        }
        if (!found) return errors::UnknownType(text_, t.pos, t.text);
        Advance();
        if (IsSymbol(Peek(), u'(')) {
            const std::size_t at = Peek().pos;
            Advance();
            ASSIGN_OR_RETURN(int size, ParseSmallInt());
            col.size = size;
            if (IsSymbol(Peek(), u',')) {
                Advance();
                ASSIGN_OR_RETURN(int scale, ParseSmallInt());
                col.scale = scale;
            }
            RETURN_IF_ERROR(ExpectSymbol(u')'));
            const bool sized = col.type == SqlType::kText || col.type == SqlType::kBinary ||
                               col.type == SqlType::kDecimal;
            if (!sized) return errors::Error(text_, at, Syntax::kSizeNotAllowed);
            if (col.scale && col.type != SqlType::kDecimal) {
                return errors::Error(text_, at, Syntax::kScaleOnlyForDecimal);
            }
        }
        while (true) {
            const Token& c = Peek();
            if (IsKeyword(c, "NOT")) {
                Advance();
                RETURN_IF_ERROR(Expect("NULL"));
                col.not_null = true;
            } else if (IsKeyword(c, "NULL")) {
                Advance();
            } else if (IsKeyword(c, "PRIMARY") || IsKeyword(c, "CONSTRAINT")) {
                if (IsKeyword(c, "CONSTRAINT")) {
                    Advance();
                    RETURN_IF_ERROR(ParseName(NameKind::kConstraint).status());
                }
                RETURN_IF_ERROR(Expect("PRIMARY"));
                RETURN_IF_ERROR(Expect("KEY"));
                if (col.primary_key)
                    return errors::Error(text_, c.pos, Syntax::kColumnKeyGivenTwice);
                col.primary_key = true;
            } else {
                break;
            }
        }
        return col;
    }

    Result<int> ParseSmallInt() {
        const Token& t = Peek();
        if (t.kind != TokenKind::kNumber ||
            t.text.find_first_not_of(u"0123456789") != std::u16string::npos || t.text.size() > 9) {
            return errors::Error(text_, t.pos, Syntax::kSizeExpected);
        }
        Advance();
        // Nine digits at most: the number fits an int, so std::stoi cannot throw.
        return std::stoi(Utf8(t.text));
    }

    // A view used for the error messages; the text has to outlive the parser. The tokens hold
    // copies of their own.
    std::u16string_view text_;
    std::vector<Token> toks_;
    // Index of the next token to read. Only Advance changes it, and it only moves forward, so
    // there is no going back once a token is consumed.
    std::size_t at_ = 0;
};

}  // namespace

Result<Statement> Parse(std::u16string_view text) {
    // The whole text is split into tokens first, so an unterminated quote at the end is reported
    // before a grammar error further up.
    ASSIGN_OR_RETURN(auto tokens, Tokenize(text));
    Parser p(text, std::move(tokens));
    return p.Run();
}

}  // namespace jet::sql
