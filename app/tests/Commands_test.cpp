// The three table commands of the main window against real files in a temporary working folder:
// a Jet file written by mkmdb, ParaTest made through the provider. Statement texts, the export's
// result and its repetition, the grid's contents and emptying, the missing Jet file and the
// missing table, an unposted edit, and the cursor after each command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/Unit1.h"
#include "app/testing/ProgramWindow.h"
#include "forms/Platform.h"
#include "forms/TApplication.h"
#include "forms/TScreen.h"
#include "tests/support/JetProviderOver.h"

namespace {

const char* const kSourceCsv =
    "番号:LONG,食品群:TEXT(20),食品名:TEXT(40),キロカロリ:DOUBLE\n"
    "1,穀類,精白米,342\n"
    "2,いも及びでん粉類,さつまいも（蒸し）,131.5\n"
    "3,豆類,\"豆腐, もめん\",72\n";
// The rows of kSourceCsv as the grid shows them.
const QStringList kSourceRows = {
    QStringLiteral("1|穀類|精白米|342"),
    QStringLiteral("2|いも及びでん粉類|さつまいも（蒸し）|131.5"),
    QStringLiteral("3|豆類|豆腐, もめん|72"),
};

class Commands : public ProgramTest {
  protected:
    void SetUp() override { MakeWorkingFolder(""); }
    // bin/, Data/ and DB_MDB/ in the folder `under` of the temporary folder, bin/ current.
    void MakeWorkingFolder(const std::string& under) {
        root_ = under.empty() ? tmp.path() : tmp.Sub(under);
        data_ = root_ + "/Data";
        std::filesystem::create_directories(data_);
        std::filesystem::create_directories(root_ + "/DB_MDB");
        std::filesystem::create_directories(root_ + "/bin");
        chdir_ = std::make_unique<ScopedChdir>(root_ + "/bin");
    }

    void WriteJetFile() {
        // Made where the path is plain text for mkmdb's arguments, then moved into place.
        const std::string csv = tmp.path() + "/source.csv";
        const std::string made = tmp.path() + "/made.mdb";
        std::ofstream(csv) << kSourceCsv;
        QProcess mkmdb;
        mkmdb.start(QStringLiteral(J2P_BINARY_DIR "/tools/mkmdb/mkmdb"),
                    {QString::fromStdString(made), QString::fromStdString("食品カロリ表=" + csv)});
        ASSERT_TRUE(mkmdb.waitForFinished(10000));
        ASSERT_EQ(mkmdb.exitCode(), 0) << mkmdb.readAllStandardError().toStdString();
        std::filesystem::rename(made, root_ + "/DB_MDB/ForExport.mdb");
    }

    // Runs a statement over a connection of its own (as a second program would).
    void Exec(const QString& statement) {
        TADOQuery q(nullptr);
        q.SetConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=../Data;"
                           "Extended Properties=\"Paradox 5.x;\""));
        q.SQL().Add(statement);
        q.ExecSQL();
    }
    void CreateParaTest() {
        Exec(
            QStringLiteral("CREATE TABLE ParaTest (番号 LONG NOT NULL, 食品群 TEXT(20), "
                           "食品名 TEXT(40), キロカロリ DOUBLE, CONSTRAINT PrimaryKey "
                           "PRIMARY KEY (番号))"));
    }
    // The rows of ParaTest as read by a query of its own, "a|b|c|d" each.
    QStringList TableRows() {
        TADOQuery q(nullptr);
        q.SetConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=../Data;"
                           "Extended Properties=\"Paradox 5.x;\""));
        q.SQL().Add(QStringLiteral("SELECT 番号, 食品群, 食品名, キロカロリ FROM ParaTest"));
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int f = 0; f < q.FieldCount(); ++f) cells << q.Fields(f)->AsString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    // What the grid shows, "a|b|c|d" a row, and its titles.
    QStringList GridRows() const {
        const DBGridModel& m = Form1->DBGrid1->View()->Model();
        QStringList rows;
        if (!m.ShowsRecords()) return rows;
        for (int r = 0; r < m.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m.columnCount(); ++c) {
                cells << m.data(m.index(r, c), Qt::DisplayRole).toString();
            }
            rows << cells.join(u'|');
        }
        return rows;
    }
    QStringList GridTitles() const {
        const DBGridModel& m = Form1->DBGrid1->View()->Model();
        QStringList titles;
        for (int c = 0; c < m.columnCount(); ++c) {
            titles << m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        return titles;
    }

    void Start() {
        app->CreateForm(Form1);
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->Widget()));
        ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text.toStdString();
    }
    // Clicks a button as the user does and checks that the normal cursor is back.
    void Click(TButton* button) {
        QTest::mouseClick(button->Widget(), Qt::LeftButton);
        EXPECT_EQ(app->Screen()->Cursor(), crDefault);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    size_t BoxCount() const { return boxes.Boxes().size(); }

    std::string root_;
    std::string data_;
};

TEST_F(Commands, ExportThenShowCopiesEveryRowOnceAndShowsIt) {
    WriteJetFile();
    CreateParaTest();
    Exec(QStringLiteral("INSERT INTO ParaTest (番号, 食品名) VALUES (99, 'old')"));
    Start();

    Click(Form1->Button2);
    ASSERT_EQ(BoxCount(), 0u) << boxes.Boxes()[0].text.toStdString();
    const QString exported = Form1->ADOQuery1->CommandText();
    EXPECT_EQ(exported,
              QStringLiteral("INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\n"
                             "SELECT 番号, 食品群, 食品名, キロカロリ \r\n"
                             "FROM 食品カロリ表 IN \"../DB_MDB/ForExport.mdb\"\r\n"));
    EXPECT_EQ(exported.size(), 116);
    EXPECT_EQ(TableRows(), kSourceRows);

    Click(Form1->Button2);  // a second export leaves the rows once
    EXPECT_EQ(TableRows(), kSourceRows);

    Click(Form1->Button3);
    ASSERT_EQ(BoxCount(), 0u);
    EXPECT_EQ(Form1->ADOQuery1->CommandText(), QStringLiteral("SELECT * FROM ParaTest \r\n"));
    EXPECT_EQ(GridTitles(), (QStringList{QStringLiteral("番号"), QStringLiteral("食品群"),
                                         QStringLiteral("食品名"), QStringLiteral("キロカロリ")}));
    EXPECT_EQ(GridRows(), kSourceRows);

    // The export empties the grid at once, with the wait cursor already on for its emptying step.
    std::vector<TCursor> cursorsSeen;
    const auto connection =
        QObject::connect(Form1->DBGrid1->View()->model(), &QAbstractItemModel::modelReset,
                         [&] { cursorsSeen.push_back(app->Screen()->Cursor()); });
    Click(Form1->Button2);
    QObject::disconnect(connection);
    EXPECT_EQ(cursorsSeen, std::vector<TCursor>{crHourGlass});
    EXPECT_TRUE(GridRows().isEmpty());
    Click(Form1->Button3);
    ASSERT_EQ(GridRows(), kSourceRows);

    // Delete-all while the grid shows the rows: the grid empties, the table too.
    Click(Form1->Button1);
    EXPECT_EQ(Form1->ADOQuery1->CommandText(), QStringLiteral("DELETE FROM ParaTest \r\n"));
    EXPECT_TRUE(GridRows().isEmpty());
    EXPECT_TRUE(TableRows().isEmpty());

    // Show on the empty table: the titles and no rows.
    Click(Form1->Button3);
    EXPECT_EQ(GridTitles().size(), 4);
    EXPECT_EQ(Form1->DBGrid1->View()->Model().rowCount(), 0);
    EXPECT_EQ(BoxCount(), 0u);
}

TEST_F(Commands, MissingJetFileEmptiesTheTableAndReportsTheProvidersError) {
    CreateParaTest();
    Exec(QStringLiteral("INSERT INTO ParaTest (番号, 食品名) VALUES (1, 'kept?')"));
    Start();
    int busyUnderTheBox = -1;
    boxes.SetWhileOpen(
        [&](QMessageBox*) { busyUnderTheBox = QGuiApplication::overrideCursor() != nullptr; });
    Click(Form1->Button2);
    EXPECT_EQ(busyUnderTheBox, 0);  // the error is shown with the normal cursor
    ASSERT_EQ(BoxCount(), 1u);
    // Named as the program gives it and where that is, for a user who did not pick the folder.
    for (const QString& name : {QStringLiteral("「../DB_MDB/ForExport.mdb」"),
                                QDir::currentPath() + QStringLiteral("/../DB_MDB/ForExport.mdb")})
        EXPECT_TRUE(boxes.Boxes()[0].text.contains(name)) << boxes.Boxes()[0].text.toStdString();
    EXPECT_TRUE(TableRows().isEmpty());
    EXPECT_FALSE(Form1->ADOQuery1->Active());
}

// A working folder under a folder whose name is in Shift_JIS bytes (テスト), as copied from an old
// disk: the window's query opens the folder that the connection reports, so that report must
// give the bytes back unchanged.
class CommandsUnderShiftJisFolder : public Commands {
  protected:
    void SetUp() override { MakeWorkingFolder("\x83\x65\x83\x58\x83\x67"); }
};

TEST_F(CommandsUnderShiftJisFolder, EveryCommandWorksAndMessagesNameTheFolderReadably) {
    CreateParaTest();
    Start();
    Click(Form1->Button2);  // no Jet file yet
    ASSERT_EQ(BoxCount(), 1u);
    EXPECT_TRUE(
        boxes.Boxes()[0].text.contains(QStringLiteral("/テスト/bin/../DB_MDB/ForExport.mdb")))
        << boxes.Boxes()[0].text.toStdString();

    WriteJetFile();
    Click(Form1->Button2);
    Click(Form1->Button3);
    ASSERT_EQ(BoxCount(), 1u) << boxes.Boxes().back().text.toStdString();
    EXPECT_EQ(GridRows(), kSourceRows);
    Form1->ADOQuery1->Edit();
    Form1->ADOQuery1->FieldByName(QStringLiteral("食品名"))->SetAsString(QStringLiteral("玄米"));
    Form1->ADOQuery1->Post();
    EXPECT_EQ(TableRows().value(0), QStringLiteral("1|穀類|玄米|342"));
    Click(Form1->Button1);
    EXPECT_TRUE(TableRows().isEmpty());
    EXPECT_TRUE(GridRows().isEmpty());
    EXPECT_EQ(BoxCount(), 1u);
}

TEST_F(Commands, MissingTableFailsEveryCommandAndLeavesTheQueryClosed) {
    WriteJetFile();
    Start();
    size_t expected = 0;
    for (TButton* button : {Form1->Button1, Form1->Button2, Form1->Button3}) {
        Click(button);
        ASSERT_EQ(BoxCount(), ++expected) << button->Name.toStdString();
        EXPECT_TRUE(boxes.Boxes().back().text.contains(QStringLiteral("ParaTest")))
            << boxes.Boxes().back().text.toStdString();
        EXPECT_FALSE(Form1->ADOQuery1->Active());
        EXPECT_FALSE(Form1->ADOQuery1->ControlsDisabled());
    }
    // Once the table exists the same window's commands work.
    CreateParaTest();
    Click(Form1->Button2);
    Click(Form1->Button3);
    EXPECT_EQ(GridRows(), kSourceRows);
    EXPECT_EQ(BoxCount(), expected);
}

TEST_F(Commands, AnUnpostedGridEditIsNotWrittenWhenACommandRuns) {
    WriteJetFile();
    CreateParaTest();
    Start();
    Click(Form1->Button2);
    Click(Form1->Button3);
    Form1->ADOQuery1->Edit();
    Form1->ADOQuery1->FieldByName(QStringLiteral("食品名"))
        ->SetAsString(QStringLiteral("unposted"));
    ASSERT_TRUE(GridRows().join(u' ').contains(QStringLiteral("unposted")));
    Click(Form1->Button3);
    EXPECT_EQ(TableRows(), kSourceRows);
    EXPECT_EQ(GridRows(), kSourceRows);
    EXPECT_EQ(BoxCount(), 0u);
}

TEST_F(Commands, EachCommandShowsTheBusyCursorAndTheShowCommandRedrawsTheGridOnce) {
    WriteJetFile();
    CreateParaTest();
    Start();
    Click(Form1->Button2);
    // What the grid hears while a command runs, with the cursor at that moment.
    QAbstractItemModel* model = Form1->DBGrid1->View()->model();
    std::vector<std::pair<std::string, TCursor>> heard;
    auto hear = [&](const char* what) {
        return [&heard, this, what] { heard.emplace_back(what, app->Screen()->Cursor()); };
    };
    const QMetaObject::Connection connections[] = {
        QObject::connect(model, &QAbstractItemModel::modelReset, hear("reset")),
        QObject::connect(model, &QAbstractItemModel::rowsInserted, hear("rows inserted")),
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, hear("rows removed")),
        QObject::connect(model, &QAbstractItemModel::layoutChanged, hear("layout")),
    };
    using Heard = std::vector<std::pair<std::string, TCursor>>;
    // The show command: the grid is told once, with the new result, while the cursor is busy;
    // the empty state in between never reaches it.
    for (int run = 0; run < 2; ++run) {
        heard.clear();
        Click(Form1->Button3);
        EXPECT_EQ(heard, (Heard{{"reset", crHourGlass}})) << "show, run " << run;
        EXPECT_EQ(GridRows(), kSourceRows);
    }
    // The delete-all command empties the grid at once, with the busy cursor on.
    heard.clear();
    Click(Form1->Button1);
    EXPECT_EQ(heard, (Heard{{"reset", crHourGlass}}));
    EXPECT_TRUE(GridRows().isEmpty());
    for (const auto& c : connections) QObject::disconnect(c);
    EXPECT_EQ(BoxCount(), 0u);
}

// The files the provider touches while a command runs, each with the cursor at that moment (the
// accesses of the calling thread; the copy's workers are left out).
class CursorAtEachAccess : public DenyingEnv {
  public:
    explicit CursorAtEachAccess(TScreen* screen) : screen_(screen) {}
    base::Result<std::unique_ptr<base::File>> Open(const std::string& p,
                                                   base::OpenMode m) override {
        if (std::this_thread::get_id() == main_) seen.emplace_back(p, screen_->Cursor());
        return DenyingEnv::Open(p, m);
    }
    std::vector<std::pair<std::string, TCursor>> seen;

  private:
    TScreen* screen_;
    std::thread::id main_ = std::this_thread::get_id();
};

// The busy cursor stays on until the command's last statement has run: the provider finds it on
// at every file it opens, the Jet file of the export's second statement among them.
TEST_F(Commands, TheBusyCursorStaysOnWhileEveryStatementRuns) {
    WriteJetFile();
    CreateParaTest();
    Start();
    // The window's query reaches the files through a provider of the test's own, the Jet
    // provider over an environment that watches them.
    CursorAtEachAccess env(app->Screen());
    RegisterJetProviderOver(u"Jet2Paradox.CursorWatch", &env);
    QString text = Form1->ADOQuery1->ConnectionString();
    text.replace(QStringLiteral("Microsoft.Jet.OLEDB.4.0"),
                 QStringLiteral("Jet2Paradox.CursorWatch"));
    ASSERT_NE(text, Form1->ADOQuery1->ConnectionString());
    Form1->ADOQuery1->SetConnectionString(text);
    const auto opened = [&](const char* name) {
        return std::any_of(env.seen.begin(), env.seen.end(),
                           [&](const auto& s) { return s.first.find(name) != std::string::npos; });
    };
    for (TButton* button : {Form1->Button1, Form1->Button2}) {
        SCOPED_TRACE(button->Caption().toStdString());
        env.seen.clear();
        Click(button);
        ASSERT_EQ(BoxCount(), 0u) << boxes.Boxes()[0].text.toStdString();
        EXPECT_TRUE(opened("ParaTest.DB"));
        if (button == Form1->Button2) {
            EXPECT_TRUE(opened("ForExport.mdb"));
        }
        std::vector<std::string> idle;
        for (const auto& [path, cursor] : env.seen)
            if (cursor != crHourGlass) idle.push_back(path);
        EXPECT_TRUE(idle.empty()) << "opened under the normal cursor: " << idle.front();
    }
    EXPECT_EQ(TableRows(), kSourceRows);
}

// 確認表示 reads the table each time: a change made by another program in between shows.
TEST_F(Commands, ShowingAgainShowsWhatAnotherProgramChanged) {
    WriteJetFile();
    CreateParaTest();
    Start();
    Click(Form1->Button2);
    Click(Form1->Button3);
    ASSERT_EQ(GridRows(), kSourceRows);
    QProcess jetsql;
    jetsql.setWorkingDirectory(QString::fromStdString(data_));
    jetsql.start(QStringLiteral(J2P_BINARY_DIR "/tools/jetsql/jetsql"),
                 {QStringLiteral("DELETE FROM ParaTest"),
                  QStringLiteral("INSERT INTO ParaTest (番号, 食品名) VALUES (7, '追加')")});
    ASSERT_TRUE(jetsql.waitForFinished(10000));
    ASSERT_EQ(jetsql.exitCode(), 0) << jetsql.readAllStandardError().toStdString();
    EXPECT_EQ(GridRows(), kSourceRows);  // shown as read until asked again
    Click(Form1->Button3);
    EXPECT_EQ(GridRows(), QStringList{QStringLiteral("7||追加|")});
    EXPECT_EQ(BoxCount(), 0u);
}

TEST_F(Commands, ARefusedGridPostKeepsTheEditedRowAndReopensTheEditorOnTheKey) {
    WriteJetFile();
    CreateParaTest();
    Start();
    Click(Form1->Button2);
    Click(Form1->Button3);
    DBGridView* view = Form1->DBGrid1->View();
    QAbstractItemModel* m = view->model();
    // 番号 of the second row set to the first row's number, then a click on the third row.
    view->setFocus();
    view->setCurrentIndex(m->index(1, 0));
    QTest::keyClick(view, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("1"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m->index(2, 1)).center());
    // The box has been answered; the row being edited is current, highlighted and marked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->indexWidget(view->currentIndex()); }, 3000));
    ASSERT_EQ(BoxCount(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(QStringLiteral("番号")))
        << boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(view->currentIndex(), m->index(1, 0));
    EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList{m->index(1, 0)});
    EXPECT_EQ(m->headerData(1, Qt::Vertical, Qt::DisplayRole).toString(),
              QString(QChar(DBGridModel::kEditMark)));
    EXPECT_EQ(m->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(qobject_cast<QLineEdit*>(view->indexWidget(view->currentIndex()))->text(),
              QStringLiteral("1"));
    EXPECT_EQ(TableRows(), kSourceRows);
    // Esc twice: the edit is given up and the row is as it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_EQ(Form1->ADOQuery1->State(), dsBrowse);
    EXPECT_EQ(GridRows(), kSourceRows);
}

TEST_F(Commands, EditingTheWideNameKeepsTheNumberInView) {
    WriteJetFile();
    CreateParaTest();
    Start();
    Click(Form1->Button2);
    Click(Form1->Button3);
    DBGridView* view = Form1->DBGrid1->View();
    QAbstractItemModel* m = view->model();
    const QRect inView = view->viewport()->rect();
    ASSERT_GT(
        view->horizontalHeader()->sectionPosition(2) + view->horizontalHeader()->sectionSize(2),
        inView.width());  // 食品名 is cut off at the right edge at first
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    ASSERT_EQ(view->currentIndex(), m->index(0, 2));
    QTest::keyClick(view, Qt::Key_F2);
    QWidget* editor = view->indexWidget(view->currentIndex());
    ASSERT_NE(editor, nullptr);
    // 番号 and 食品群 stay wholly in view, and the editor lies within the view.
    EXPECT_TRUE(inView.contains(view->visualRect(m->index(0, 0))));
    EXPECT_TRUE(inView.contains(view->visualRect(m->index(0, 1))));
    EXPECT_TRUE(inView.contains(editor->geometry())) << editor->geometry().width();
    QTest::keyClick(editor, Qt::Key_Escape);
    // A column wholly out of view comes wholly into it.
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_TRUE(inView.contains(view->visualRect(m->index(0, 3))));
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_TRUE(inView.contains(view->visualRect(m->index(0, 0))));
}

}  // namespace
