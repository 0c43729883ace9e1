// The query over real Paradox folders: statement text, running and opening, the client cursor,
// writing posted changes through the provider with the optimistic check, and the failed-open mode.
#include "db/TADOQuery.h"

#include <gtest/gtest.h>

#include "db/EDatabaseError.h"
#include "db/EOleException.h"
#include "db/TADOConnection.h"
#include "db/testing/TempDir.h"

namespace {

// Checks, on a query that is never opened, that the statement text ends every line with CR LF,
// whether lines are added singly or set as one text, and that the settings start at their
// defaults.
TEST(TADOQuerySql, StatementTextIsEveryLineWithCrLf) {
    TADOQuery q(nullptr);
    struct Case {
        std::vector<QString> lines;
        // Counted in UTF-16 units with two for each line end: 21 + 2 = 23 for the DELETE, 45 + 29
        // + 42 = 116 for the three-line INSERT.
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
        // Add appends to the shared query, so the previous case's lines must go first.
        q.SQL().Clear();
        QString expected;
        for (const QString& l : c.lines) {
            q.SQL().Add(l);
            expected += l + QStringLiteral("\r\n");
        }
        EXPECT_EQ(q.CommandText(), expected);
        EXPECT_EQ(q.CommandText().size(), c.length);
    }
    // A bare LF splits like CR LF, and the unterminated last line gains a CR LF too.
    q.SQL().SetText(QStringLiteral("a\r\nb\nc"));
    EXPECT_EQ(q.SQL().Count(), 3);
    EXPECT_EQ(q.CommandText(), QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_TRUE(q.ParamCheck());
    EXPECT_EQ(q.CursorLocation(), clUseClient);
    EXPECT_EQ(q.CursorType(), ctKeyset);
    EXPECT_EQ(q.LockType(), ltOptimistic);
    EXPECT_EQ(q.CommandTimeout(), 30);
}

}  // namespace
