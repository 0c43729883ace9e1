// The connection component and the two ways a query reaches a data source: the main window's
// set-up sequence, the failed-open mode with KeepConnection off, and the assignment rules.
#include "db/TADOConnection.h"

#include <gtest/gtest.h>

#include "base/testing/DenyingEnv.h"
#include "db/EDatabaseError.h"
#include "db/EOleException.h"
#include "db/TADOQuery.h"

namespace {

const QString kText = QStringLiteral("Data Source=../Data;Extended Properties=\"Paradox 5.x;\"");

// The window's two components, set up step by step as the create handler does.
struct Window {
    TComponent form{nullptr};
    TADOConnection* conn = new TADOConnection(&form);
    TADOQuery* query = new TADOQuery(&form);

    // Returns the exception message of a failed open, empty on success.
    QString Create() {
        conn->SetConnected(false);
        conn->SetKeepConnection(false);
        conn->SetLoginPrompt(false);
        conn->SetMode(cmReadWrite);
        conn->SetProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        conn->SetConnectionString(kText);
        query->SetConnection(conn);
        try {
            conn->SetConnected(true);
        } catch (const EOleException& e) {
            return e.Message();
        }
        query->SetConnectionString(conn->ConnectionString());
        return QString();
    }
    // Runs one statement, returning the failure message (empty on success).
    QString Exec(const QString& line) {
        query->Close();
        query->SQL().Clear();
        query->SQL().Add(line);
        try {
            query->ExecSQL();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
};

TEST(TADOConnection, SetUpDetachesTheQueryOntoItsOwnConnection) {
    TempDir tmp;
    tmp.Sub("Data");
    ScopedChdir in(tmp.Sub("bin"));
    Window w;
    EXPECT_EQ(QString(kText).size(), 54);
    ASSERT_EQ(w.Create(), QString());
    EXPECT_TRUE(w.conn->Connected());
    EXPECT_EQ(w.query->Connection(), nullptr);
    EXPECT_EQ(w.query->ConnectionString(), w.conn->ConnectionString());
    EXPECT_NE(w.conn->ConnectionString(), kText);  // the reported text, not the assigned one
    EXPECT_TRUE(w.conn->ConnectionString().contains(QStringLiteral("Microsoft.Jet.OLEDB.4.0")));
    EXPECT_FALSE(w.query->OwnConnectionOpen());  // opened only at the first need

    // Statements run over the query's own connection, opened once; the component stays open.
    for (int k = 0; k < 3; ++k) w.Exec(QStringLiteral("DELETE FROM ParaTest "));
    EXPECT_TRUE(w.query->OwnConnectionOpen());
    EXPECT_EQ(w.query->OwnConnectionOpenCount(), 1);
    EXPECT_TRUE(w.conn->Connected());
    EXPECT_EQ(w.conn->OpenCount(), 1);

    // The close handler closes the component only.
    w.conn->SetConnected(false);
    EXPECT_FALSE(w.conn->Connected());
    EXPECT_TRUE(w.query->OwnConnectionOpen());
}

TEST(TADOConnection, FailedOpenLeavesTheQueryBoundAndReopensAtEachNeed) {
    TempDir tmp;
    ScopedChdir in(tmp.Sub("bin"));
    Window w;
    const QString error = w.Create();
    EXPECT_TRUE(error.contains(QStringLiteral("../Data"))) << error.toStdString();
    EXPECT_FALSE(w.conn->Connected());
    EXPECT_EQ(w.query->Connection(), w.conn);
    EXPECT_TRUE(w.query->ConnectionString().isEmpty());

    // Each command tries the open again and reports the provider's error.
    EXPECT_EQ(w.Exec(QStringLiteral("DELETE FROM ParaTest ")), error);
    EXPECT_FALSE(w.conn->Connected());

    // Once the cause is gone the component opens for each use and is closed after it.
    tmp.Sub("Data");
    const int before = w.conn->OpenCount();
    w.Exec(QStringLiteral("DELETE FROM ParaTest "));
    w.Exec(QStringLiteral("DELETE FROM ParaTest "));
    EXPECT_EQ(w.conn->OpenCount(), before + 2);
    EXPECT_FALSE(w.conn->Connected());
    EXPECT_EQ(w.query->Connection(), w.conn);

    // Closing after a failed start raises nothing.
    EXPECT_NO_THROW(w.conn->SetConnected(false));
}

TEST(TADOConnection, OpenFailureIsTheProvidersError) {
    TempDir tmp;
    TADOConnection conn(nullptr);
    conn.SetLoginPrompt(false);
    conn.SetProvider(QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
    conn.SetConnectionString(
        QStringLiteral("Data Source=%1/missing;Extended Properties=\"Paradox 5.x;\"")
            .arg(QString::fromStdString(tmp.path())));
    try {
        conn.Open();
        FAIL() << "opened a missing folder";
    } catch (const EOleException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing")));
        EXPECT_EQ(e.ErrorCode(), EOleException::ErrorCodeOf(base::Code::kNotFound));
        EXPECT_EQ(e.Source(), QStringLiteral("Microsoft.Jet.OLEDB.4.0"));
        EXPECT_EQ(e.ClassName(), QStringLiteral("EOleException"));
    }
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(conn.ConnectionString().left(12), QStringLiteral("Data Source="));

    conn.SetProvider(QStringLiteral("No.Such.Provider"));
    try {
        conn.Open();
        FAIL();
    } catch (const EOleException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("No.Such.Provider")));
    }
}

TEST(TADOConnection, SettingsAndLogin) {
    TempDir tmp;
    const QString text = QStringLiteral(
                             "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                             "Extended Properties=\"Paradox 5.x;\"")
                             .arg(QString::fromStdString(tmp.Sub("Data")));
    TADOConnection conn(nullptr);
    EXPECT_TRUE(conn.LoginPrompt());
    EXPECT_TRUE(conn.KeepConnection());
    EXPECT_EQ(conn.ConnectionTimeout(), 15);
    EXPECT_EQ(conn.CommandTimeout(), 30);
    EXPECT_EQ(static_cast<int>(cmReadWrite), 3);
    conn.SetConnectionString(text);

    // With the prompt on, a cancelled login dialog cancels the open silently.
    int asked = 0;
    conn.LoginDialog = [&](QString&, QString&) { return ++asked, false; };
    EXPECT_THROW(conn.Open(), EAbort);
    EXPECT_FALSE(conn.Connected());
    // With it off, no dialog and an empty login.
    conn.SetLoginPrompt(false);
    conn.Open();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(conn.Connected());

    // Shape-giving settings are refused while open; KeepConnection off closes an idle connection.
    EXPECT_THROW(conn.SetMode(cmRead), EDatabaseError);
    EXPECT_THROW(conn.SetConnectionString(QStringLiteral("Data Source=x")), EDatabaseError);
    EXPECT_EQ(conn.Mode(), cmUnknown);
    conn.SetKeepConnection(false);
    EXPECT_FALSE(conn.Connected());
}

TEST(TADOQuery, ConnectionAssignmentRules) {
    TempDir tmp;
    const QString text = QStringLiteral(
                             "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                             "Extended Properties=\"Paradox 5.x;\"")
                             .arg(QString::fromStdString(tmp.Sub("Data")));
    TComponent form(nullptr);
    auto* a = new TADOConnection(&form);
    auto* b = new TADOConnection(&form);
    auto* q = new TADOQuery(&form);
    q->SQL().Add(QStringLiteral("DELETE FROM ParaTest "));

    q->SetConnectionString(text);
    try {
        q->ExecSQL();
    } catch (const Exception&) {
    }
    ASSERT_TRUE(q->OwnConnectionOpen());
    q->SetConnectionString(text);  // the same text: nothing changes
    EXPECT_TRUE(q->OwnConnectionOpen());
    q->SetConnectionString(text + QStringLiteral(";"));  // another text: the connection goes
    EXPECT_FALSE(q->OwnConnectionOpen());
    EXPECT_EQ(q->ConnectionString(), text + QStringLiteral(";"));

    q->SetConnection(a);  // a component: the text is cleared
    EXPECT_EQ(q->Connection(), a);
    EXPECT_TRUE(q->ConnectionString().isEmpty());
    q->SetConnectionString(text);  // a text: the component is let go
    EXPECT_EQ(q->Connection(), nullptr);
    q->SetConnection(b);
    q->SetConnection(b);
    EXPECT_EQ(q->Connection(), b);

    // A query with neither fails clearly; one whose component is destroyed forgets it.
    delete b;
    EXPECT_EQ(q->Connection(), nullptr);
    q->Name = QStringLiteral("ADOQuery1");
    try {
        q->ExecSQL();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ADOQuery1: ")));
    }
}

}  // namespace
