// The main window as the program builds it: its layout at the first showing and after resizing,
// focus and keys, and the data-source set-up and release of the create and close handlers, run
// in a prepared working folder (bin/, with or without ../Data).
#include "app/Unit1.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/testing/ProgramWindow.h"
#include "forms/FrameCentering.h"
#include "forms/Platform.h"
#include "forms/TApplication.h"
#include "forms/TScreen.h"

namespace {

// The bounds the control itself reports, relative to its parent. The tests compare them with the
// Qt widget's geometry to see that the two agree.
QRect Geometry(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

class MainWindow : public ProgramTest {
  protected:
    // Builds the window in a working folder with (or without) ../Data.
    void Create(bool withData) {
        // Data is made beside bin, the working folder, so the window's relative path ../Data finds
        // it. Without it the connection cannot open.
        if (withData) tmp.Sub("Data");
        chdir_ = std::make_unique<ScopedChdir>(tmp.Sub("bin"));
        // The create handler runs within this call, so the folders must be ready by now, and a
        // failed open has already shown its box when Create returns.
        app->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
    }
    // Kept apart from Create so that a test can look at the state before the window is visible. It
    // waits for activation, not just exposure, because the key tests need keyboard focus.
    void Show() {
        Form1->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    }
    QWidget* W(const TControl* c) const { return c->Widget(); }
};

TEST_F(MainWindow, LayoutAtTheFirstShowing) {
    Create(true);
    Show();
    EXPECT_EQ(Form1->Caption(), QString::fromUtf16(u"JET DB \u2192 Paradoxへエクスポート"));
    EXPECT_EQ(W(Form1)->windowTitle(), Form1->Caption());
    EXPECT_EQ(W(Form1)->size(), QSize(555, 323));

    // The outer frame is centred on the primary screen.
    QWindow* window = W(Form1)->windowHandle();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Polled, since the window system may place the window and report its frame some time after it
    // is shown. The frame, title bar included, is what gets centred, not the client area.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return window->frameGeometry().topLeft() ==
               CenteredFramePosition(window->frameGeometry().size(), screen->geometry(),
                                     screen->virtualGeometry());
    }));

    const Qt::WindowFlags flags = W(Form1)->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // No size limits may come from the layout's fixed client size: the user can still resize the
    // window freely.
    EXPECT_EQ(W(Form1)->minimumSize(), QSize(0, 0));
    EXPECT_EQ(W(Form1)->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(W(Form1)->palette().color(QPalette::Window), ColorToQColor(clBtnFace));

    // Bounds are relative to the parent, so the buttons' positions count from the panel's corner:
    // Button1 at 10 lies at 426 in the window.
    const struct {
        const TControl* control;
        QRect bounds;
    } placed[] = {
        {Form1->Panel1, {416, 0, 139, 323}}, {Form1->Button1, {10, 15, 120, 25}},
        {Form1->Button2, {10, 40, 120, 25}}, {Form1->Button3, {10, 67, 120, 25}},
        {Form1->DBGrid1, {0, 0, 416, 323}},
    };
    for (const auto& p : placed) {
        EXPECT_EQ(Geometry(p.control), p.bounds) << p.control->Name.toStdString();
        EXPECT_EQ(W(p.control)->geometry(), p.bounds) << p.control->Name.toStdString();
    }
    EXPECT_EQ(Form1->Button1->Caption(), QStringLiteral("表の全データ削除"));
    EXPECT_EQ(Form1->Button2->Caption(), QStringLiteral("実行"));
    EXPECT_EQ(Form1->Button3->Caption(), QStringLiteral("確認表示"));
    EXPECT_EQ(Form1->Button1->Anchors(), akTop | akRight);
    // The layout sets no anchors here, so this checks the default.
    EXPECT_EQ(Form1->Button2->Anchors(), akLeft | akTop);
    EXPECT_EQ(Form1->Panel1->BevelOuter(), bvNone);
    EXPECT_EQ(Form1->Panel1->Caption(), QString());

    // The font keeps its stored name and is drawn with the metric-compatible Japanese font.
    const std::u16string name = Form1->Font().Name.toStdU16String();
    EXPECT_EQ(name, (std::u16string{0xFF2D, 0xFF33, 0x20, 0xFF30, u'ゴ', u'シ', u'ッ', u'ク'}));
    EXPECT_EQ(Form1->Font().Height, -12);
    EXPECT_EQ(Form1->Font().Charset, SHIFTJIS_CHARSET);
    EXPECT_EQ(Form1->Button1->Font(), Form1->Font());
    EXPECT_EQ(Form1->DBGrid1->TitleFont(), Form1->Font());
    // QFontInfo tells which font is really used, not the one asked for, so this check needs
    // IPAPGothic to be installed.
    const QFontInfo drawn(W(Form1->Button1)->font());
    EXPECT_EQ(drawn.family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(drawn.pixelSize(), 12);
}

TEST_F(MainWindow, ResizingKeepsThePanelAtTheRightEdgeAndGivesTheGridTheRest) {
    Create(true);
    Show();
    // The sizes go through the edge cases: at width 139 the panel fills the window and the grid
    // has width 0; at 100 the panel keeps its 139 and starts at -39. Returning to 555 by 323 shows
    // that the narrow steps left no lasting shift.
    for (QSize client :
         {QSize(800, 600), QSize(300, 200), QSize(139, 120), QSize(100, 80), QSize(555, 323)}) {
        W(Form1)->resize(client);
        // The resize may take effect later, so the bounds are read once the widget has the new
        // size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return W(Form1)->size() == client; }));
        const int w = client.width(), h = client.height();
        EXPECT_EQ(Form1->ClientWidth(), w);
        EXPECT_EQ(Geometry(Form1->Panel1), QRect(w - 139, 0, 139, h)) << w;
        EXPECT_EQ(W(Form1->Panel1)->geometry(), QRect(w - 139, 0, 139, h)) << w;
        // The width stops at 0: at a client width of 100 the difference would be -39.
        EXPECT_EQ(Geometry(Form1->DBGrid1), QRect(0, 0, std::max(0, w - 139), h)) << w;
        // The anchors differ between Button1 and Button3, yet neither moves, because the panel
        // around them keeps its width.
        EXPECT_EQ(Geometry(Form1->Button1), QRect(10, 15, 120, 25)) << w;
        EXPECT_EQ(Geometry(Form1->Button3), QRect(10, 67, 120, 25)) << w;
    }
}

TEST_F(MainWindow, FocusStartsOnButton1AndTabFollowsTheTabOrder) {
    Create(true);
    Show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form1->ActiveControl() == Form1->Button1; }));
    // The panel takes no focus itself. After the grid, Tab wraps round to Button1, and from there
    // one step back must reach the grid again.
    const TControl* order[] = {Form1->Button2, Form1->Button3, Form1->DBGrid1, Form1->Button1};
    for (const TControl* next : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(Form1->ActiveControl(), next) << next->Name.toStdString();
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(Form1->ActiveControl(), Form1->DBGrid1);
}

TEST_F(MainWindow, EnterAndSpaceClickTheFocusedButtonEscDoesNothing) {
    Create(true);
    Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form1->ActiveControl() == Form1->Button1; }));
    QWidget* button1 = W(Form1->Button1);
    const struct {
        Qt::Key key;
        // The Enter key of the number pad arrives with its own modifier, so a handler that
        // compares modifiers exactly would miss it.
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier},
                {Qt::Key_Enter, Qt::KeypadModifier},
                {Qt::Key_Space, Qt::NoModifier}};
    for (const auto& [key, modifiers] : keys) {
        const size_t before = boxes.Boxes().size();
        // Cleared before each key, so the statement found afterwards can come from this key press
        // alone and not from the previous round.
        Form1->ADOQuery1->SQL().Clear();
        QTest::keyClick(button1, key, modifiers);
        // The delete-all command ran: its statement went out (and, with no table ParaTest
        // yet, came back as the provider's error in the box).
        EXPECT_EQ(Form1->ADOQuery1->CommandText(), QStringLiteral("DELETE FROM ParaTest \r\n"))
            << key;
        // One more box for each key: a press that clicked twice would add two.
        EXPECT_EQ(boxes.Boxes().size(), before + 1) << key;
        EXPECT_EQ(app->Screen()->Cursor(), crDefault);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(Form1->ADOQuery1->Active());
    }
    // Counted afresh, since the three keys above have left their boxes in the list.
    const size_t before = boxes.Boxes().size();
    Form1->ADOQuery1->SQL().Clear();
    QTest::keyClick(button1, Qt::Key_Escape);
    // There is no event to wait for when nothing should happen, so the loop runs for a short fixed
    // time to let a late effect show up.
    QTest::qWait(20);
    EXPECT_EQ(Form1->ADOQuery1->CommandText(), QString());
    EXPECT_EQ(boxes.Boxes().size(), before);
    EXPECT_TRUE(W(Form1)->isVisible());
}

// What the window does not have: a default button that Enter would click from anywhere, a
// cancel button that Esc would click, scroll bars of its own (only the grid scrolls).
TEST_F(MainWindow, NoDefaultOrCancelButtonAndNoScrollBarsOfTheWindow) {
    Create(true);
    Show();
    EXPECT_FALSE(Form1->HorzScrollBarVisible);
    EXPECT_FALSE(Form1->VertScrollBarVisible);
    for (const TButton* b : {Form1->Button1, Form1->Button2, Form1->Button3}) {
        const auto* push = qobject_cast<const QPushButton*>(W(b));
        ASSERT_NE(push, nullptr);
        EXPECT_FALSE(push->isDefault()) << b->Name.toStdString();
        EXPECT_FALSE(push->autoDefault()) << b->Name.toStdString();
    }
    // Enter and Esc with the focus in the grid run no command.
    W(Form1->DBGrid1)->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        Form1->ADOQuery1->SQL().Clear();
        QTest::keyClick(QApplication::focusWidget(), key);
        QTest::qWait(20);
        EXPECT_EQ(Form1->ADOQuery1->CommandText(), QString()) << key;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    // However small the window, no scroll bar appears outside the grid.
    for (QSize client : {QSize(555, 323), QSize(200, 100), QSize(100, 60)}) {
        W(Form1)->resize(client);
        ASSERT_TRUE(QTest::qWaitFor([&] { return W(Form1)->size() == client; }));
        for (const QScrollBar* bar : W(Form1)->findChildren<QScrollBar*>()) {
            if (bar->isVisible()) {
                EXPECT_TRUE(W(Form1->DBGrid1)->isAncestorOf(bar)) << client.width();
            }
        }
        for (const QAbstractScrollArea* area : W(Form1)->findChildren<QAbstractScrollArea*>()) {
            EXPECT_TRUE(area == W(Form1->DBGrid1) || W(Form1->DBGrid1)->isAncestorOf(area))
                << "a scroll area besides the grid";
        }
    }
}

TEST_F(MainWindow, SuccessfulOpenHandsTheReportedTextToTheQuery) {
    Create(true);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(Form1->ADOConnection1->Connected());
    EXPECT_FALSE(Form1->ADOConnection1->KeepConnection());
    EXPECT_FALSE(Form1->ADOConnection1->LoginPrompt());
    EXPECT_EQ(Form1->ADOConnection1->Mode(), cmReadWrite);
    // The create handler links the query to the connection, then gives it the connection text;
    // setting the text has released the link.
    EXPECT_EQ(Form1->ADOQuery1->Connection(), nullptr);
    EXPECT_FALSE(Form1->ADOQuery1->ConnectionString().isEmpty());
    EXPECT_EQ(Form1->ADOQuery1->ConnectionString(), Form1->ADOConnection1->ConnectionString());
    EXPECT_FALSE(Form1->ADOQuery1->Active());

    Show();
    // The connection is still open at this point, so its closed state below is the work of the
    // close handler.
    W(Form1)->close();  // FormClose closes the connection, then the application ends
    EXPECT_FALSE(Form1->ADOConnection1->Connected());
    EXPECT_TRUE(app->Terminated());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MainWindow, FailedOpenIsReportedBeforeTheWindowWhichStillOpens) {
    Create(false);  // no ../Data
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    const SeenBox& box = boxes.Boxes()[0];
    EXPECT_TRUE(box.text.contains(QStringLiteral("../Data"))) << box.text.toStdString();
    EXPECT_EQ(box.title, app->Title());
    EXPECT_TRUE(box.text.endsWith(u'.'));
    // The box has no owner because the error arises while the window is still being created,
    // before it can be shown.
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_FALSE(Form1->ADOConnection1->Connected());
    // The failed open left the create handler before the text was handed over, so the query keeps
    // its link and has no text: the reverse of the successful case.
    EXPECT_EQ(Form1->ADOQuery1->Connection(), Form1->ADOConnection1);
    EXPECT_EQ(Form1->ADOQuery1->ConnectionString(), QString());

    Show();
    EXPECT_TRUE(W(Form1)->isVisible());
    W(Form1)->close();
    EXPECT_TRUE(app->Terminated());
    // The count is still the one box from the start: the close handler also runs on a connection
    // that never opened.
    EXPECT_EQ(boxes.Boxes().size(), 1u);  // closing after a failed start reports nothing
}

}  // namespace
