// Parser and lexer: the statements the program sends, byte for byte, the forms of IN, names,
// quotes, literals, the productions of the grammar in Parser.h, and every kind of syntax error
// and of unsupported Jet SQL with its position.
#include "jet/sql/Parser.h"

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/TextCodec.h"

namespace jet::sql {
using base::Code;
using base::DaysFromCivil;
using base::Decimal;
using base::kMsPerDay;
using base::kOleEpochDays;
using base::ToUtf8;
using base::Value;
using base::ValueType;

namespace {

// Parses the text and hands back the statement as the kind the test expects. Both checks are
// non-fatal, because a function that returns a value cannot use ASSERT. After a failure the caller
// goes on with an empty T, so tests check sizes with ASSERT before they index into the result.
template <typename T>
T ParseAs(std::u16string_view text) {
    auto r = Parse(text);
    EXPECT_TRUE(r.ok()) << r.status().message();
    // The ok() test must come first: it short-circuits, so the variant is looked at only when the
    // result holds one. A text that does not parse is therefore reported twice, once with the
    // parser's message and once here.
    if (!r.ok() || !std::holds_alternative<T>(*r)) {
        ADD_FAILURE() << "wrong statement kind";
        return T{};
    }
    return std::get<T>(std::move(r).value());
}

TEST(ParserTest, TheProgramsStatementsParseExactlyAsSent) {
    auto del = ParseAs<DeleteStatement>(u"DELETE FROM ParaTest \r\n");
    EXPECT_EQ(del.table.name, u"ParaTest");
    // With no IN clause the table belongs to the session's own data source, and the source kind
    // says so.
    EXPECT_EQ(del.table.source.kind, Source::Kind::kSession);

    auto sel = ParseAs<SelectStatement>(u"SELECT * FROM ParaTest \r\n");
    EXPECT_TRUE(sel.star);
    EXPECT_EQ(sel.from.name, u"ParaTest");

    const std::u16string export_text =
        u"INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\n"
        u"SELECT 番号, 食品群, 食品名, キロカロリ \r\n"
        u"FROM 食品カロリ表 IN \"../DB_MDB/ForExport.mdb\"\r\n";
    // Guards the literal itself. The length is in UTF-16 units, so a kanji counts one and each CR
    // LF two: the three lines give 45 + 29 + 42 = 116. An edit that drops the blank before a line
    // end fails here, before the parser is blamed.
    ASSERT_EQ(export_text.size(), 116u);
    auto ins = ParseAs<InsertStatement>(export_text);
    EXPECT_EQ(ins.target.name, u"ParaTest");
    const std::vector<std::u16string> cols = {u"番号", u"食品群", u"食品名", u"キロカロリ"};
    EXPECT_EQ(ins.columns, cols);
    // Must stop the test when it fails, since the lines below dereference the optional.
    ASSERT_TRUE(ins.select.has_value());
    EXPECT_EQ(ins.select->columns, cols);
    EXPECT_EQ(ins.select->from.name, u"食品カロリ表");
    EXPECT_EQ(ins.select->from.source.kind, Source::Kind::kJetFile);
    EXPECT_EQ(ins.select->from.source.path, u"../DB_MDB/ForExport.mdb");
}

// A quoted file name alone means a Jet file, with a doubled quote standing for one. A second
// string, in brackets or quotes, can name the Paradox driver; the folder then comes from DATABASE=
// or, when that is missing, from the first string. A second string of just ';' names no driver, so
// 'f.mdb' stays a Jet file. Driver and key names match in any case, and blanks around the folder
// are dropped.
TEST(ParserTest, InClauseForms) {
    struct Case {
        std::u16string text;
        Source::Kind kind;
        std::u16string path;
    } cases[] = {
        {u"SELECT * FROM t IN 'a''b.mdb'", Source::Kind::kJetFile, u"a'b.mdb"},
        {u"SELECT * FROM t IN \"x\"\"y.mdb\"", Source::Kind::kJetFile, u"x\"y.mdb"},
        {u"SELECT * FROM t IN \"\" [Paradox 5.x;DATABASE=/tmp/p d]", Source::Kind::kParadoxFolder,
         u"/tmp/p d"},
        {u"SELECT * FROM t IN '' [paradox 5.X; database = ../Data ;]", Source::Kind::kParadoxFolder,
         u"../Data"},
        {u"SELECT * FROM t IN \"../Data\" \"Paradox 5.x;\"", Source::Kind::kParadoxFolder,
         u"../Data"},
        {u"SELECT * FROM t IN 'f.mdb' ';'", Source::Kind::kJetFile, u"f.mdb"},
    };
    for (const Case& c : cases) {
        auto sel = ParseAs<SelectStatement>(c.text);
        // The checks are non-fatal so that one bad form does not hide the others; the statement is
        // printed as UTF-8 to show which case failed.
        EXPECT_EQ(sel.from.source.kind, c.kind) << ToUtf8(c.text);
        EXPECT_EQ(sel.from.source.path, c.path) << ToUtf8(c.text);
    }
}

TEST(ParserTest, NamesKeywordsAndLiterals) {
    // Brackets admit a blank or a reserved word as a name. The full-width digit in the last column
    // is part of the name, the tab separates like a blank, and one closing semicolon is accepted.
    auto sel = ParseAs<SelectStatement>(u"select [a b], [SELECT], _x1, 列２\tfrom [my table];");
    EXPECT_EQ(sel.columns, (std::vector<std::u16string>{u"a b", u"SELECT", u"_x1", u"列２"}));
    EXPECT_EQ(sel.from.name, u"my table");

    auto ins = ParseAs<InsertStatement>(
        u"INSERT INTO t VALUES (1, -2, 3.50, 'it''s', \"q\", NULL, True, 1e3, #2024-02-29 "
        u"13:05:09#, "
        u"99999999999999999999, ?)");
    ASSERT_EQ(ins.values.size(), 1u);
    std::vector<Value> v;
    // Takes the literal of each operand, the "?" included, so that an index in v equals the
    // position in the VALUES list. The last entry belongs to the marker and is not compared as a
    // value.
    for (const Operand& o : ins.values[0]) v.push_back(o.literal);
    ASSERT_EQ(v.size(), 11u);
    // A marker holds its index counted from 0, while a literal holds -1. That is how the two kinds
    // of operand are told apart.
    EXPECT_EQ(ins.values[0][10].parameter, 0);
    EXPECT_EQ(ins.values[0][9].parameter, -1);
    EXPECT_EQ(ins.parameter_count, 1);
    EXPECT_EQ(v[0], Value::Int(1));
    EXPECT_EQ(v[1], Value::Int(-2));
    // A number with a point stays an exact decimal: 350 with scale 2 is 3.50, the trailing zero
    // kept.
    EXPECT_EQ(v[2], Value::Dec(Decimal{350, 2, false}));
    EXPECT_EQ(v[3], Value::Text(u"it's"));
    EXPECT_EQ(v[4], Value::Text(u"q"));
    EXPECT_EQ(v[5], Value::Null());
    EXPECT_EQ(v[6], Value::Bool(true));
    // An exponent makes the number a double, even when its value is whole.
    EXPECT_EQ(v[7], Value::Double(1000.0));
    EXPECT_EQ(v[8].type, ValueType::kTimestamp);
    // Twenty nines exceed what 64 bits hold (about 1.8e19), so the number must become a decimal
    // instead of overflowing. C++ has no 128-bit literals, hence the sum: seventeen nines times
    // 1000, plus 999.
    EXPECT_EQ(v[9],
              Value::Dec(Decimal{static_cast<unsigned __int128>(99999999999999999ULL) * 1000 + 999,
                                 0, false}));

    // The star after DELETE is optional and changes nothing in the result.
    auto del = ParseAs<DeleteStatement>(u"delete * from X");
    EXPECT_EQ(del.table.name, u"X");
}

TEST(ParserTest, CreateTableWithTypesAndKeys) {
    auto c = ParseAs<CreateTableStatement>(
        u"CREATE TABLE ParaTest (番号 LONG NOT NULL, 食品群 TEXT(20), 食品名 VARCHAR (60), "
        u"キロカロリ DOUBLE, m MEMO, d DATE, ts DATETIME, ok YESNO, n COUNTER, p DECIMAL(10, 2), "
        u"CONSTRAINT pk PRIMARY KEY (番号))");
    // Ten columns, not eleven: the CONSTRAINT entry at the end of the list goes to primary_key and
    // adds no column. The check also guards the indexes up to 9 below.
    ASSERT_EQ(c.columns.size(), 10u);
    EXPECT_EQ(c.columns[0].type, SqlType::kLong);
    EXPECT_TRUE(c.columns[0].not_null);
    EXPECT_EQ(c.columns[1].type, SqlType::kText);
    EXPECT_EQ(c.columns[1].size, 20);
    // The blank between VARCHAR and its size in the statement must not matter.
    EXPECT_EQ(c.columns[2].size, 60);
    EXPECT_EQ(c.columns[4].type, SqlType::kMemo);
    EXPECT_EQ(c.columns[5].type, SqlType::kDate);
    EXPECT_EQ(c.columns[6].type, SqlType::kDateTime);
    EXPECT_EQ(c.columns[7].type, SqlType::kBit);
    EXPECT_EQ(c.columns[8].type, SqlType::kCounter);
    EXPECT_EQ(c.columns[9].type, SqlType::kDecimal);
    EXPECT_EQ(c.columns[9].scale, 2);
    EXPECT_EQ(c.primary_key, std::vector<std::u16string>{u"番号"});

    // A key given on the column itself ends up in the same primary_key list as one given by a
    // table constraint.
    auto k = ParseAs<CreateTableStatement>(u"create table t (a short primary key, b money)");
    EXPECT_EQ(k.primary_key, std::vector<std::u16string>{u"a"});
    EXPECT_EQ(k.columns[1].type, SqlType::kCurrency);

    auto d = ParseAs<DropTableStatement>(u"DROP TABLE [古い表] IN '' [Paradox 5.x;DATABASE=x]");
    EXPECT_EQ(d.table.name, u"古い表");
    EXPECT_EQ(d.table.source.kind, Source::Kind::kParadoxFolder);
}

// The productions of the grammar in Parser.h that the tests above do not reach, each in a
// statement that must parse, with the part it shows.
TEST(ParserTest, TheRestOfTheGrammarParses) {
    auto ins = ParseAs<InsertStatement>(
        u"INSERT INTO t VALUES (yes, On, no, OFF, +7, #13:05#, #1999/12/31#, .5, 0.5e-1), (?), "
        u"(?)");
    ASSERT_EQ(ins.values.size(), 3u);
    std::vector<Value> v;
    for (const Operand& o : ins.values[0]) v.push_back(o.literal);
    // A time without a date falls on the OLE epoch day: 13:05 is 785 minutes, or 47,100,000 ms
    // after that day's midnight. A date without a time means midnight. The decimal .5 needs no
    // leading zero and is 5 with scale 1, whereas 0.5e-1 has an exponent and so is a double.
    const std::vector<Value> want = {
        Value::Bool(true),
        Value::Bool(true),
        Value::Bool(false),
        Value::Bool(false),
        Value::Int(7),
        Value::Timestamp(kOleEpochDays * kMsPerDay + (13 * 60 + 5) * 60'000),
        Value::Timestamp(DaysFromCivil({1999, 12, 31}) * kMsPerDay),
        Value::Dec(Decimal{5, 1, false}),
        Value::Double(0.05),
    };
    EXPECT_EQ(v, want);
    // Markers are numbered through the whole statement and do not restart with each row: the
    // second row's marker is 0 and the third row's is 1.
    EXPECT_EQ(ins.values[2][0].parameter, 1);
    EXPECT_EQ(ins.parameter_count, 2);

    auto c = ParseAs<CreateTableStatement>(
        u"CREATE TABLE t (a INT NULL CONSTRAINT k PRIMARY KEY, b CHAR(5) PRIMARY KEY NOT NULL, "
        u"n NUMERIC(12))");
    // Two columns that each say PRIMARY KEY form one key of both, in column order. NOT NULL may
    // also follow PRIMARY KEY.
    EXPECT_EQ(c.primary_key, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_FALSE(c.columns[0].not_null);
    EXPECT_TRUE(c.columns[1].not_null);
    EXPECT_EQ(c.columns[2].size, 12);
    // A missing scale stays unset, which keeps NUMERIC(12) distinct from NUMERIC(12, 0).
    EXPECT_FALSE(c.columns[2].scale.has_value());

    auto k = ParseAs<CreateTableStatement>(u"CREATE TABLE t (a LONG, b LONG, PRIMARY KEY (b, a));");
    // The key keeps the order of its own list, b before a, not the order in which the columns are
    // defined.
    EXPECT_EQ(k.primary_key, (std::vector<std::u16string>{u"b", u"a"}));

    auto sel = ParseAs<SelectStatement>(u"SELECT * FROM t IN 'd' [Paradox 7.x;DATABASE=d]");
    // The folder is given twice here, which is accepted because both say "d"; two different
    // folders are a syntax error, tested below.
    EXPECT_EQ(sel.from.source.kind, Source::Kind::kParadoxFolder);
    EXPECT_EQ(sel.from.source.path, u"d");
}

TEST(ParserTest, ErrorsSayWhatAndWhere) {
    struct Case {
        std::u16string text;
        Code code;
        std::string where;  // part of the message
    } cases[] = {
        {u"", Code::kSyntax, "1 行 1 文字目、文の終わり"},
        {u"SELEC * FROM t", Code::kSyntax, "「SELEC * FROM t」"},
        {u"SELECT * FROM", Code::kSyntax, "テーブル名"},
        {u"SELECT * FROM t IN", Code::kSyntax, "IN の後"},
        {u"SELECT * FROM t IN \"\"", Code::kSyntax, "ファイル名が空"},
        {u"SELECT * FROM 't", Code::kSyntax, "引用符"},
        {u"SELECT * FROM [t", Code::kSyntax, "]"},
        {u"SELECT a,, b FROM t", Code::kSyntax, "1 行 10 文字目"},
        {u"SELECT * FROM t x", Code::kUnsupported, "「x」"},
        {u"SELECT * FROM select", Code::kSyntax, "予約語"},
        {u"DELETE FROM t\r\nWHERE a = 1", Code::kUnsupported, "2 行 1 文字目、「WHERE a = 1」"},
        {u"UPDATE t SET a = 1", Code::kUnsupported, "UPDATE"},
        // Jet SQL this provider does not run is named as such, by the words the user wrote.
        {u"SELECT COUNT(*) FROM t", Code::kUnsupported, "関数「COUNT」"},
        {u"SELECT a, Max(b) FROM t", Code::kUnsupported, "関数「Max」"},
        {u"SELECT * FROM t ORDER BY a", Code::kUnsupported, "ORDER BY 句"},
        {u"SELECT a FROM t GROUP BY a", Code::kUnsupported, "GROUP BY 句"},
        {u"SELECT * FROM t WHERE a = 1", Code::kUnsupported, "WHERE 句"},
        {u"SELECT * FROM t HAVING a", Code::kUnsupported, "HAVING 句"},
        {u"SELECT * FROM t UNION SELECT * FROM s", Code::kUnsupported, "UNION 句"},
        {u"SELECT DISTINCT a FROM t", Code::kUnsupported, "DISTINCT"},
        {u"SELECT TOP 5 * FROM t", Code::kUnsupported, "TOP"},
        {u"SELECT a + 1 FROM t", Code::kUnsupported, "演算子「+」"},
        {u"SELECT a & b FROM t", Code::kUnsupported, "演算子「&」"},
        {u"SELECT a AS b FROM t", Code::kUnsupported, "AS"},
        {u"SELECT t.a FROM t", Code::kUnsupported, "「t.…」"},
        {u"SELECT * INTO u FROM t", Code::kUnsupported, "INTO"},
        {u"SELECT * FROM (SELECT * FROM t)", Code::kUnsupported, "副問い合わせ"},
        {u"SELECT * FROM t, s", Code::kUnsupported, "複数のテーブル"},
        {u"SELECT * FROM t INNER JOIN s ON t.a = s.a", Code::kUnsupported, "INNER … JOIN"},
        {u"SELECT * FROM t JOIN s ON t.a = s.a", Code::kUnsupported, "JOIN"},
        {u"SELECT * FROM t AS x", Code::kUnsupported, "別名"},
        {u"INSERT INTO t VALUES (1 + 1)", Code::kUnsupported, "演算子「+」"},
        {u"INSERT INTO t VALUES (Now())", Code::kUnsupported, "関数「Now」"},
        {u"ALTER TABLE t ADD b LONG", Code::kUnsupported, "ALTER"},
        {u"SELECT * FROM t IN '' [dBASE IV;DATABASE=x]", Code::kUnsupported, "dBASE IV"},
        {u"SELECT * FROM t IN 'x' 'Paradox 5.x;PWD=1'", Code::kUnsupported, "PWD=1"},
        {u"SELECT * FROM t IN '' [Paradox 5.x;]", Code::kSyntax, "DATABASE"},
        {u"INSERT INTO t (a) SELEC a FROM s", Code::kSyntax, "SELECT か VALUES"},
        {u"INSERT INTO t VALUES (1,)", Code::kSyntax, "値"},
        {u"INSERT INTO t VALUES (#2023-02-29#)", Code::kSyntax, "日付"},
        {u"CREATE TABLE t (a BLOB)", Code::kSyntax, "BLOB"},
        {u"CREATE TABLE t (a LONG(4))", Code::kSyntax, "大きさ"},
        {u"CREATE TABLE t (a LONG PRIMARY KEY, PRIMARY KEY (a))", Code::kSyntax, "主キー"},
        {u"CREATE INDEX i ON t (a)", Code::kUnsupported, "CREATE"},
        {u"DROP INDEX i ON t", Code::kUnsupported, "DROP"},
        {u"TRANSFORM Sum(a) SELECT b FROM t PIVOT c", Code::kUnsupported, "TRANSFORM"},
        {u"PARAMETERS p LONG; SELECT * FROM t", Code::kUnsupported, "PARAMETERS"},
        {u"SELECT * FROM t LEFT JOIN s ON t.a = s.a", Code::kUnsupported, "LEFT … JOIN"},
        {u"SELECT * FROM t ;;", Code::kSyntax, "余分"},
        {u"SELECT 1abc FROM t", Code::kSyntax, "数値の直後"},
        {u"SELECT a FROM t @", Code::kSyntax, "使えない文字"},
        // 256 digits after the point: the scale must not wrap round to 0 and make this 5.
        {u"INSERT INTO t VALUES (0." + std::u16string(255, u'0') + u"5)", Code::kSyntax,
         "小数の桁数"},
        // One digit after the point more than a decimal holds, all but the last of them zeros.
        {u"INSERT INTO t VALUES (0." + std::u16string(38, u'0') + u"1)", Code::kSyntax,
         "小数の桁数"},
        {u"SELECT * FROM t IN 'a' [Paradox 5.x;DATABASE=b]", Code::kSyntax, "二通り"},
        {u"CREATE TABLE t (a LONG CONSTRAINT c NOT NULL)", Code::kSyntax, "PRIMARY"},
        {u"CREATE TABLE t (PRIMARY KEY (a))", Code::kSyntax, "列の定義"},
    };
    for (const Case& c : cases) {
        auto r = Parse(c.text);
        // Fatal, because the lines below read the error of a failed parse. It also ends the loop,
        // so the cases after a statement that wrongly parses are not run.
        ASSERT_FALSE(r.ok()) << ToUtf8(c.text);
        EXPECT_EQ(r.status().code(), c.code) << ToUtf8(c.text) << ": " << r.status().message();
        // Looks for a part only, so the rest of a message can be reworded without touching this
        // table.
        EXPECT_NE(r.status().message().find(c.where), std::string::npos)
            << ToUtf8(c.text) << ": " << r.status().message();
    }
}

}  // namespace
}  // namespace jet::sql
