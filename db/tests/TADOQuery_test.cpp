// The query over real Paradox folders: statement text, running and opening, the client cursor,
// writing posted changes through the provider with the optimistic check, and the failed-open mode.
#include "db/TADOQuery.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/TextCodec.h"
#include "db/EDatabaseError.h"
#include "db/EOleException.h"
#include "db/TADOConnection.h"
#include "tests/support/ParadoxFolder.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// ParaTest (番号 Long, 食品群 Alpha 20, 食品名 Alpha 40, キロカロリ Short) with the given rows.
struct Folder : ParadoxFolder {
    explicit Folder(const Rows& rows)
        : ParadoxFolder(u"ParaTest",
                        {{u"番号", jet::paradox::FieldType::kLong, 4},
                         {u"食品群", jet::paradox::FieldType::kAlpha, 20},
                         {u"食品名", jet::paradox::FieldType::kAlpha, 40},
                         {u"キロカロリ", jet::paradox::FieldType::kShort, 2}},
                        Records(rows)) {}
    static std::vector<jet::paradox::Record> Records(const Rows& rows) {
        std::vector<jet::paradox::Record> out;
        for (const auto& r : rows) {
            out.push_back(
                {base::Value::Int(std::stoi(r[0])), base::Value::Text(base::FromUtf8(r[1])),
                 base::Value::Text(base::FromUtf8(r[2])), base::Value::Int(std::stoi(r[3]))});
        }
        return out;
    }
};

const Rows kFood = {{"1", "穀類", "こめ［水稲穀粒］玄米", "346"},
                    {"2", "穀類", "アマランサス", "358"},
                    {"3", "いも類", "さつまいも", "134"}};

void Select(TADOQuery& q, const QString& sql = QStringLiteral("SELECT * FROM ParaTest ")) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.Open();
}

TEST(TADOQuerySql, StatementTextIsEveryLineWithCrLf) {
    TADOQuery q(nullptr);
    struct Case {
        std::vector<QString> lines;
        int length;
    };
    const QString path = QStringLiteral("../DB_MDB/ForExport.mdb");
    const Case cases[] = {
        {{QStringLiteral("DELETE FROM ParaTest ")}, 23},
        {{QStringLiteral("INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) "),
          QStringLiteral("SELECT 番号, 食品群, 食品名, キロカロリ "),
          QStringLiteral("FROM 食品カロリ表 IN \"") + path + u'"'},
         116},
        {{QStringLiteral("SELECT * FROM ParaTest ")}, 25},
        {{}, 0},
    };
    for (const Case& c : cases) {
        q.SQL().Clear();
        QString expected;
        for (const QString& l : c.lines) {
            q.SQL().Add(l);
            expected += l + QStringLiteral("\r\n");
        }
        EXPECT_EQ(q.CommandText(), expected);
        EXPECT_EQ(q.CommandText().size(), c.length);
    }
    q.SQL().SetText(QStringLiteral("a\r\nb\nc"));
    EXPECT_EQ(q.SQL().Count(), 3);
    EXPECT_EQ(q.CommandText(), QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_TRUE(q.ParamCheck());
    EXPECT_EQ(q.CursorLocation(), clUseClient);
    EXPECT_EQ(q.CursorType(), ctKeyset);
    EXPECT_EQ(q.LockType(), ltOptimistic);
    EXPECT_EQ(q.CommandTimeout(), 30);
}

TEST(TADOQueryData, OpenFetchesEveryRowIntoTheClientCursor) {
    Folder f(kFood);
    TADOQuery q(nullptr);
    q.SetConnectionString(f.text);
    Select(q);
    ASSERT_EQ(q.FieldCount(), 4);
    const char* names[] = {"番号", "食品群", "食品名", "キロカロリ"};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(q.Fields(k)->FieldName().toStdString(), names[k]);
    EXPECT_EQ(q.Fields(0)->ClassName(), QStringLiteral("TIntegerField"));
    EXPECT_EQ(q.Fields(1)->ClassName(), QStringLiteral("TWideStringField"));
    EXPECT_EQ(q.Fields(3)->ClassName(), QStringLiteral("TSmallintField"));
    ASSERT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.Fields(2)->AsString(), QStringLiteral("こめ［水稲穀粒］玄米"));
    EXPECT_EQ(q.ViewDisplayText(2, 3), QStringLiteral("134"));

    // Emptying the table from another query leaves the fetched rows as they were.
    TADOQuery other(nullptr);
    other.SetConnectionString(f.text);
    other.SQL().Add(QStringLiteral("DELETE FROM ParaTest "));
    EXPECT_EQ(other.ExecSQL(), 3);
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.ViewDisplayText(1, 2), QStringLiteral("アマランサス"));

    // The next open sees the empty table: the titles, no rows.
    Select(q);
    EXPECT_EQ(q.FieldCount(), 4);
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(q.IsEmpty());
}

TEST(TADOQueryData, PostedChangesAreWrittenAtOnceAndAConflictOverwritesNothing) {
    Folder f(kFood);
    TADOQuery q(nullptr), other(nullptr);
    q.SetConnectionString(f.text);
    other.SetConnectionString(f.text);
    Select(q);
    Select(other);

    q.Edit();
    q.FieldByName(QStringLiteral("食品名"))->SetText(QStringLiteral("玄米"));
    q.Post();
    EXPECT_EQ(f.File()[0][2], "玄米");

    // The other query changes row 2 in the file; our post of row 2 fails and writes nothing.
    other.Next();
    other.Edit();
    other.Fields(3)->SetText(QStringLiteral("360"));
    other.Post();
    q.Next();
    q.Edit();
    q.Fields(3)->SetText(QStringLiteral("999"));
    try {
        q.Post();
        FAIL() << "a stale row was written";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.ErrorCode(), EOleException::ErrorCodeOf(base::Code::kConflict));
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_EQ(q.State(), dsEdit);
    EXPECT_EQ(f.File()[1][3], "360");
    q.Cancel();

    // Insert, delete, and an edit left unposted when the query closes.
    q.Append();
    q.Fields(0)->SetAsInteger(4);
    q.Fields(1)->SetText(QStringLiteral("豆類"));
    q.Fields(2)->SetText(QStringLiteral("だいず"));
    q.Fields(3)->SetAsInteger(422);
    q.Post();
    q.First();
    q.Delete();
    q.First();
    q.Edit();
    q.Fields(2)->SetText(QStringLiteral("書かれない"));
    q.Close();
    const Rows expected = {{"2", "穀類", "アマランサス", "360"},
                           {"3", "いも類", "さつまいも", "134"},
                           {"4", "豆類", "だいず", "422"}};
    Rows file = f.File();
    std::sort(file.begin(), file.end());
    EXPECT_EQ(file, expected);
}

TEST(TADOQueryData, ARefusedPostNamesTheFieldAndWritesNothing) {
    // ParaTest keyed by 番号, which never takes NULL.
    ParadoxFolder f(u"ParaTest",
                    {{u"番号", jet::paradox::FieldType::kLong, 4},
                     {u"食品名", jet::paradox::FieldType::kAlpha, 20}},
                    {{base::Value::Int(1), base::Value::Text(u"米")},
                     {base::Value::Int(2), base::Value::Text(u"麦")}},
                    /*key_fields=*/1);
    TADOQuery q(nullptr);
    q.SetConnectionString(f.text);
    Select(q);
    EXPECT_TRUE(q.Fields(0)->Required());
    EXPECT_FALSE(q.Fields(1)->Required());
    const Rows before = f.File();
    struct Case {
        const char* label;
        bool append;           // a new row, else an edit of the second
        QString key, name;     // texts for the two fields (empty: NULL)
        bool by_the_provider;  // refused by the table, else by the dataset before writing
        int field;             // the field refused
        QString named;         // the message names it
    } cases[] = {
        {"new row without a key", true, QString(), QStringLiteral("豆"), false, 0,
         QStringLiteral("番号")},
        {"key cleared", false, QString(), QStringLiteral("麦"), false, 0, QStringLiteral("番号")},
        {"duplicate key", true, QStringLiteral("1"), QStringLiteral("豆"), true, 0,
         QStringLiteral("1")},
        {"too long", false, QStringLiteral("2"), QString(21, u'x'), true, 1,
         QStringLiteral("食品名")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        q.First();
        if (c.append) {
            q.Append();
        } else {
            q.Next();
            q.Edit();
        }
        q.Fields(0)->SetText(c.key);
        q.Fields(1)->SetText(c.name);
        try {
            q.Post();
            ADD_FAILURE() << "posted";
        } catch (const EOleException& e) {
            EXPECT_TRUE(c.by_the_provider) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.named)) << e.Message().toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(c.by_the_provider) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.named)) << e.Message().toStdString();
        }
        EXPECT_EQ(q.RefusedField(), c.field);
        EXPECT_EQ(q.State(), c.append ? dsInsert : dsEdit);
        EXPECT_EQ(f.File(), before);
        q.Cancel();
        EXPECT_EQ(q.RefusedField(), -1);
    }
    // With a key the new row goes in.
    q.Append();
    q.Fields(0)->SetAsInteger(3);
    q.Post();
    EXPECT_EQ(q.RefusedField(), -1);
    EXPECT_EQ(f.File().size(), 3u);
}

TEST(TADOQueryData, FailedOpenModeOpensPerUseAndStaysOpenWhileAResultIs) {
    Folder f(kFood);
    TADOConnection conn(nullptr);
    conn.SetKeepConnection(false);
    conn.SetLoginPrompt(false);
    conn.SetConnectionString(f.text);
    TADOQuery q(nullptr);
    q.SetConnection(&conn);

    q.SQL().Add(QStringLiteral("DELETE FROM ParaTest "));
    EXPECT_EQ(q.ExecSQL(), 3);
    EXPECT_FALSE(conn.Connected());
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) "));
    q.SQL().Add(QStringLiteral("VALUES (1, '穀類', 'あわ', 367)"));
    EXPECT_EQ(q.ExecSQL(), 1);
    EXPECT_FALSE(conn.Connected());
    Select(q);
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(q.RecordCount(), 1);
    q.Edit();  // a result bound to the connection can still be written
    q.Fields(3)->SetAsInteger(1);
    q.Post();
    q.Close();
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(conn.OpenCount(), 3);  // once per statement, once for the open result

    // A failed open leaves the query closed and the connection too.
    EXPECT_THROW(Select(q, QStringLiteral("SELECT * FROM Missing ")), EOleException);
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(conn.Connected());

    // Closing the connection closes a result bound to it.
    Select(q);
    conn.Close();
    EXPECT_FALSE(q.Active());
}

TEST(TADOQueryData, ProviderErrorsNameTheTable) {
    Folder f({});
    TADOQuery q(nullptr);
    q.SetConnectionString(f.text);
    try {
        Select(q, QStringLiteral("SELECT * FROM NoSuchTable "));
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("NoSuchTable")))
            << e.Message().toStdString();
        EXPECT_EQ(e.Source(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    }
    EXPECT_FALSE(q.Active());
    // A statement that returns no rows cannot be opened; one that does is refused by nothing.
    EXPECT_THROW(Select(q, QStringLiteral("DELETE FROM ParaTest ")), EDatabaseError);
    EXPECT_FALSE(q.Active());
    Select(q);
    EXPECT_TRUE(q.Active());
}

TEST(TADOQueryData, ParametersTravelBesideTheText) {
    Folder f({});
    TADOQuery q(nullptr);
    q.SetConnectionString(f.text);
    q.SQL().Add(QStringLiteral("INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) "));
    q.SQL().Add(QStringLiteral("VALUES (:n, ':not a parameter', :name, :n)"));
    ASSERT_EQ(q.Parameters().Count(), 2);
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);  // no values yet
    EXPECT_TRUE(f.File().empty());
    // A value that looks like SQL is only ever a value.
    q.Parameters().ParamByName(QStringLiteral("n")).SetValue(7);
    q.Parameters().ParamByName(QStringLiteral("NAME")).SetValue(QStringLiteral("x', 'y"));
    EXPECT_EQ(q.ExecSQL(), 1);
    const Rows expected = {{"7", ":not a parameter", "x', 'y", "7"}};
    EXPECT_EQ(f.File(), expected);
}

}  // namespace
