// End to end with a real X server and real keys: the main window, built as the program builds
// it, in the prepared sample folder, after the grid refused what the user typed. The two losses
// users met: a number refused and given up with Esc Esc, after which the next edit must land on
// the row the user moved to; and a row another user deleted meanwhile, given up, after which
// Ctrl+Delete must delete the row the user moved to once that user filled the table again. Last,
// closing the window over a refused text writes nothing. The file is read with pxlib; error and
// question boxes are answered with OK; screenshots go to the artifact folder.
//   Environment: as for Commands_e2e (J2P_E2E_WORK, J2P_E2E_SOURCE, J2P_E2E_ARTIFACTS).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "app/Unit1.h"
#include "base/testing/DenyingEnv.h"
#include "tests/e2e/ScreenDriver.h"

namespace {

using namespace e2e;

class Session {
  public:
    Session(TForm1* form, BoxWatcher& boxes) : form_(form), boxes_(boxes) {}

    DBGridView* View() const { return form_->DBGrid1->View(); }

    // Waits for the next box not asked for yet (answered with OK by the watcher) and returns
    // its text.
    QString NextBox() {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return boxes_.Boxes().size() > seen_ &&
                       QApplication::activeModalWidget() == nullptr;
            },
            10000))
            << "no box";
        QTest::qWait(200);  // the editor reopens on the refused cell
        return boxes_.Boxes().size() > seen_ ? boxes_.Boxes()[seen_++].text : QString();
    }
    QLineEdit* Editor() const {
        return qobject_cast<QLineEdit*>(View()->indexWidget(View()->currentIndex()));
    }
    // The dataset's record is the highlighted row, and the highlight is the current cell alone.
    void ExpectOneRow(int row) const {
        EXPECT_EQ(form_->ADOQuery1->RecNo(), row + 1);
        EXPECT_EQ(View()->currentIndex().row(), row);
        EXPECT_EQ(View()->selectionModel()->selectedIndexes(),
                  QModelIndexList{View()->currentIndex()});
    }
    // A statement run by jetsql in the data folder, as another user's program.
    static void OtherUser(const QString& work, const QString& statement) {
        QProcess jetsql;
        jetsql.setWorkingDirectory(work + QStringLiteral("/Data"));
        jetsql.start(Env("J2P_E2E_BUILD") + QStringLiteral("/tools/jetsql/jetsql"), {statement});
        ASSERT_TRUE(jetsql.waitForFinished(20000));
        ASSERT_EQ(jetsql.exitCode(), 0) << jetsql.readAllStandardError().toStdString();
    }

  private:
    TForm1* form_;
    BoxWatcher& boxes_;
    std::size_t seen_ = 0;
};

using EndToEnd = ProgramOnScreen;

TEST_F(EndToEnd, AfterARefusalTheNextChangeGoesToTheRowTheUserMovedTo) {
    Session s(Form1, window->boxes);
    QWidget* run = Form1->Button2->Widget();
    ClickAt(run, run->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileRows(table).size() == source.size(); }, 20000));
    QWidget* show = Form1->Button3->Widget();
    ClickAt(show, show->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridRows(Form1) == source; }, 20000));

    {
        SCOPED_TRACE("a number refused and given up");
        ASSERT_NO_FATAL_FAILURE(ClickCell(s.View(), 0, 3));
        Type(QStringLiteral("12a"));
        Key(QStringLiteral("Down"));
        const QString text = s.NextBox();
        EXPECT_TRUE(text.contains(QStringLiteral("キロカロリ"))) << text.toStdString();
        ASSERT_NE(s.Editor(), nullptr);
        EXPECT_EQ(s.Editor()->text(), QStringLiteral("12a"));
        s.ExpectOneRow(0);
        Screenshot(QStringLiteral("refused-number.png"));
        Key(QStringLiteral("Escape"));
        Key(QStringLiteral("Escape"));
        EXPECT_EQ(Form1->ADOQuery1->State(), dsBrowse);
        Key(QStringLiteral("Down"));
        Key(QStringLiteral("Down"));
        s.ExpectOneRow(2);
        Type(QStringLiteral("999"));
        Key(QStringLiteral("Up"));
        const QStringList want = WithCell(source, 2, 3, QStringLiteral("999"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return FileRows(table) == want; }, 10000))
            << FileRows(table).mid(0, 3).join(u' ').toStdString();
        s.ExpectOneRow(1);
    }
    {
        SCOPED_TRACE("a row another user deleted, given up");
        Session::OtherUser(work, QStringLiteral("DELETE FROM ParaTest"));
        ASSERT_NO_FATAL_FAILURE(ClickCell(s.View(), 0, 2));
        Type(QStringLiteral("X"));
        Key(QStringLiteral("Down"));
        const QString text = s.NextBox();
        EXPECT_TRUE(text.contains(QStringLiteral("ほかのユーザー"))) << text.toStdString();
        s.ExpectOneRow(0);
        Key(QStringLiteral("Escape"));
        Key(QStringLiteral("Escape"));
        EXPECT_EQ(Form1->ADOQuery1->State(), dsBrowse);
        Session::OtherUser(work,
                           QStringLiteral("INSERT INTO ParaTest (番号, 食品群, 食品名, "
                                          "キロカロリ) SELECT 番号, 食品群, 食品名, キロカロリ "
                                          "FROM 食品カロリ表 IN \"../DB_MDB/ForExport.mdb\""));
        Key(QStringLiteral("Down"));
        s.ExpectOneRow(1);
        Key(QStringLiteral("ctrl+Delete"));
        EXPECT_EQ(s.NextBox(), QStringLiteral("レコードを削除しますか？"));
        QStringList want = source;
        want.removeAt(1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return FileRows(table) == want; }, 10000))
            << FileRows(table).mid(0, 3).join(u' ').toStdString();
        s.ExpectOneRow(1);
        Screenshot(QStringLiteral("after-deleting.png"));
    }
    {
        SCOPED_TRACE("closing the window over a refused text");
        const QStringList before = FileRows(table);
        ASSERT_NO_FATAL_FAILURE(ClickCell(s.View(), 1, 3));
        Type(QStringLiteral("12a"));
        Key(QStringLiteral("Up"));
        s.NextBox();
        ASSERT_NE(s.Editor(), nullptr);
        const std::size_t boxes = window->boxes.Boxes().size();
        XDo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window->platform.Application()->Terminated(); }, 5000));
        EXPECT_FALSE(Form1->ADOConnection1->Connected());
        // The window goes as the program's end destroys it: the editor loses the focus, and
        // writes and reports nothing.
        Form1->Widget()->hide();
        QTest::qWait(300);
        EXPECT_EQ(FileRows(table), before);
        for (std::size_t k = boxes; k < window->boxes.Boxes().size(); ++k)
            ADD_FAILURE() << "a box on closing: " << window->boxes.Boxes()[k].text.toStdString();
    }
}

}  // namespace
