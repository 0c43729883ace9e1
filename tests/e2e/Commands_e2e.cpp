// End to end with a real X server and real input events: the main window, built as the program
// builds it, in the prepared sample folder. The pointer clicks "実行" and then "確認表示" at their
// places on the screen; the grid must show the rows of the sample's source table and ParaTest.DB,
// read with pxlib, must hold them. Then one cell is edited by typing, the cursor moves to the next
// row, and the file must hold the change. Screenshots go to the artifact folder.
//   Environment: J2P_E2E_WORK (the working folder with bin/, Data/, DB_MDB/), J2P_E2E_SOURCE (the
//   CSV the sample's Jet table was made from), J2P_E2E_ARTIFACTS.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "app/Unit1.h"
#include "base/testing/DenyingEnv.h"
#include "tests/e2e/ScreenDriver.h"

namespace {

using e2e::ClickAt;
using e2e::Env;
using e2e::GridRows;
using e2e::Screenshot;
using e2e::SourceRows;
using e2e::XDo;
using EndToEnd = e2e::ProgramOnScreen;

// The file's rows; pxlib must read it whole.
QStringList FileRows(const QString& path) {
    QString error;
    QStringList rows = e2e::FileRows(path, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return rows;
}

TEST_F(EndToEnd, ExportShowAndEditThroughTheScreen) {
    ASSERT_TRUE(FileRows(table).isEmpty());

    QWidget* run = Form1->Button2->Widget();
    ClickAt(run, run->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileRows(table).size() == source.size(); }, 10000));
    EXPECT_EQ(FileRows(table), source);
    Screenshot(QStringLiteral("after-export.png"));

    QWidget* show = Form1->Button3->Widget();
    ClickAt(show, show->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridRows(Form1).size() == source.size(); }, 10000));
    EXPECT_EQ(GridRows(Form1), source);
    Screenshot(QStringLiteral("after-show.png"));

    // Edit the food name of the first row by typing, then move to the next row: posted.
    ASSERT_NO_FATAL_FAILURE(e2e::ClickCell(Form1->DBGrid1->View(), 0, 2));
    e2e::Type(QStringLiteral("Edited 1"));
    e2e::Key(QStringLiteral("Return"));
    e2e::Key(QStringLiteral("Down"));
    const QStringList expected = e2e::WithCell(source, 0, 2, QStringLiteral("Edited 1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return FileRows(table) == expected; }, 10000))
        << FileRows(table).value(0).toStdString();
    EXPECT_EQ(GridRows(Form1).value(0), expected[0]);
    Screenshot(QStringLiteral("after-edit.png"));
    EXPECT_TRUE(window->boxes.Boxes().empty()) << window->boxes.Boxes()[0].text.toStdString();

    // Closed through the window manager: the close handler runs and the application ends.
    XDo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->platform.Application()->Terminated(); }, 5000));
    EXPECT_FALSE(Form1->ADOConnection1->Connected());
}

}  // namespace
