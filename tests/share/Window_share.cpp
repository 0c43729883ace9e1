// The window with its working folder on a shared folder, end to end: a real X server, real input
// events, the folder on a Samba share reached through the first PC's mount of the test bed. The
// pointer clicks 実行, 確認表示, edits a cell and clicks 表の全データ削除; after each step
// ParaTest.DB, read with pxlib through the first mount and through the second PC's mount, must
// hold what the window did, and no error box may have been shown.
//   Environment (window_share.sh sets it): J2P_E2E_WORK (the working folder on the share, through
//   the first mount), J2P_E2E_OTHER_PC (the same folder through the second mount),
//   J2P_E2E_SOURCE (the sample's CSV), J2P_E2E_ARTIFACTS.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include "app/Unit1.h"
#include "base/testing/DenyingEnv.h"
#include "tests/e2e/ScreenDriver.h"

namespace {

using e2e::ClickAt;
using e2e::Env;
using e2e::GridRows;
using e2e::Screenshot;
using e2e::XDo;

// The rows through both mounts; they must agree and pxlib must read the file whole.
QStringList SharedRows(const QString& work, const QString& other_pc) {
    QString error_a, error_b;
    const QStringList a = e2e::FileRows(work + QStringLiteral("/Data/ParaTest.DB"), &error_a);
    const QStringList b = e2e::FileRows(other_pc + QStringLiteral("/Data/ParaTest.DB"), &error_b);
    EXPECT_TRUE(error_a.isEmpty()) << error_a.toStdString();
    EXPECT_TRUE(error_b.isEmpty()) << error_b.toStdString();
    if (a != b) return {QStringLiteral("the two mounts read different rows")};
    return a;
}

TEST(OnAShare, ExportShowEditAndEmptyThroughTheScreen) {
    const QString work = Env("J2P_E2E_WORK");
    const QString other_pc = Env("J2P_E2E_OTHER_PC");
    if (work.isEmpty() || other_pc.isEmpty() ||
        QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "needs the share and X server prepared by window_share.sh";
    }
    const QStringList source = e2e::SourceRows(Env("J2P_E2E_SOURCE"));
    ASSERT_GT(source.size(), 100);
    ScopedChdir in((work + QStringLiteral("/bin")).toStdString());
    auto rows = [&] { return SharedRows(work, other_pc); };

    ProgramWindow window;
    ASSERT_NO_FATAL_FAILURE(e2e::OpenWindow(window));
    TForm1* Form1 = window.form;
    auto no_box = [&] {
        return window.boxes.Boxes().empty() ? std::string()
                                            : window.boxes.Boxes()[0].text.toStdString();
    };
    ASSERT_TRUE(rows().isEmpty());

    QWidget* run = Form1->Button2->Widget();
    ClickAt(run, run->rect().center());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return rows().size() == source.size() || !no_box().empty(); }, 20000))
        << no_box();
    ASSERT_EQ(no_box(), "");
    EXPECT_EQ(rows(), source);
    Screenshot(QStringLiteral("share-after-export.png"));

    QWidget* show = Form1->Button3->Widget();
    ClickAt(show, show->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridRows(Form1).size() == source.size(); }, 10000))
        << no_box();
    EXPECT_EQ(GridRows(Form1), source);

    // The food name of the first row typed anew; moving to the next row posts it.
    ASSERT_NO_FATAL_FAILURE(e2e::ClickCell(Form1->DBGrid1->View(), 0, 2));
    e2e::Type(QStringLiteral("On the share"));
    e2e::Key(QStringLiteral("Return"));
    e2e::Key(QStringLiteral("Down"));
    const QStringList expected = e2e::WithCell(source, 0, 2, QStringLiteral("On the share"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == expected; }, 10000))
        << rows().value(0).toStdString() << no_box();
    Screenshot(QStringLiteral("share-after-edit.png"));

    QWidget* empty = Form1->Button1->Widget();
    ClickAt(empty, empty->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows().isEmpty(); }, 10000)) << no_box();
    EXPECT_EQ(no_box(), "");
    Screenshot(QStringLiteral("share-after-empty.png"));

    XDo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.platform.Application()->Terminated(); }, 5000));
}

}  // namespace
