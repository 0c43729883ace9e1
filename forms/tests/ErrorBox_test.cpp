// The standard error box: its text rules, and how a failing handler is reported (title, icon,
// button, owner, the other windows blocked, the loop going on; EAbort silent).
#include <gtest/gtest.h>

#include <QTest>

#include "db/Exception.h"
#include "forms/Platform.h"
#include "forms/TApplication.h"
#include "forms/internal/ExceptionText.h"
#include "forms/testing/BoxWatcher.h"
#include "forms/testing/TestPlatform.h"
#include "forms/tests/ProbeForm.h"

namespace {

// The table fixes the rule: a period is added unless the text is empty or already ends in '.',
// '!', ')' or a newline. A question mark and the Japanese full stop do not count as endings, so
// "really?" becomes "really?.".
TEST(ErrorBoxText, ClosingPeriodByLastCharacter) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"ファイルが見つかりません", u"ファイルが見つかりません."},
        {u"code 42", u"code 42."},
        {u"Done.", u"Done."},
        {u"Stop!", u"Stop!"},
        {u"(x)", u"(x)"},
        {u"line\n", u"line\n"},
        {u"really?", u"really?."},
        {u"終了しました。", u"終了しました。."},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithClosingPeriod(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
    }
}

// ExceptionBoxText follows the inner exceptions to the end of the chain, here outer, middle,
// innermost, and closes that last message with a period.
TEST(ErrorBoxText, InnermostMessageUnlessEmpty) {
    Exception outer(QStringLiteral("outer"));
    auto middle = std::make_shared<Exception>(QStringLiteral("middle"));
    middle->SetInnerException(std::make_shared<const Exception>(QStringLiteral("innermost")));
    outer.SetInnerException(middle);
    EXPECT_EQ(ExceptionBoxText(outer), QStringLiteral("innermost."));

    // An empty inner message would leave the box blank, so the text falls back to the outer one.
    Exception withEmptyInner(QStringLiteral("outer"));
    withEmptyInner.SetInnerException(std::make_shared<const Exception>(QString()));
    EXPECT_EQ(ExceptionBoxText(withEmptyInner), QStringLiteral("outer."));
}

class ErrorBox : public ::testing::Test {
  protected:
    TestPlatform platform;
    TApplication* app = platform.Application();
    TProbeForm* form = nullptr;

    // The layout has to be stored before CreateForm, because ApplyLayout reads it while the form
    // is built and then clears it.
    void ShowForm(std::function<void(TProbeForm&)> layout) {
        NextProbeLayout() = std::move(layout);
        app->CreateForm(form);
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget()));
    }
};

TEST_F(ErrorBox, FailingClickIsReportedOverTheActiveWindowAndTheLoopGoesOn) {
    int reached = 0;
    ShowForm([&](TProbeForm& f) {
        f.Button1->OnClick = [&](TObject*) {
            throw Exception(QStringLiteral("表 ParaTest がありません"));
            ++reached;
        };
    });
    // -1 tells a callback that never ran from one that counted no clicks.
    int clicksWhileOpen = -1;
    BoxWatcher watcher(QStringLiteral("OK"), [&](QMessageBox*) {
        // The window behind the box takes no input while it is open (a click as the window
        // system delivers it).
        QWidget* b2 = form->Button2->Widget();
        // Sent to the window handle, not to the widget, so that the click meets Qt's modal
        // blocking; the position is therefore mapped into the form's coordinates.
        QTest::mouseClick(form->Widget()->windowHandle(), Qt::LeftButton, {},
                          b2->mapTo(form->Widget(), b2->rect().center()));
        QTest::qWait(20);
        clicksWhileOpen = form->clicks2;
    });
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);

    ASSERT_EQ(watcher.Boxes().size(), 1u);
    const SeenBox& box = watcher.Boxes()[0];
    EXPECT_EQ(box.text, QStringLiteral("表 ParaTest がありません."));
    EXPECT_EQ(box.title, app->Title());
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(box.owner, form->Widget());
    EXPECT_EQ(clicksWhileOpen, 0);
    EXPECT_EQ(reached, 0);

    // Afterwards the window works and has its focus back.
    QTest::mouseClick(form->Button2->Widget(), Qt::LeftButton);
    EXPECT_EQ(form->clicks2, 1);
    // Activation comes back asynchronously from the window system, hence polling for up to 1000
    // ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Widget()->isActiveWindow(); }, 1000));
}

TEST_F(ErrorBox, AbortEndsTheHandlerSilently) {
    int reached = 0;
    ShowForm([&](TProbeForm& f) {
        f.Button1->OnClick = [&](TObject*) {
            throw EAbort();
            ++reached;
        };
    });
    BoxWatcher watcher;
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    // Leaves time for a box that opens late, which an immediate check would miss.
    QTest::qWait(50);
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(reached, 0);
}

TEST_F(ErrorBox, ExceptionsOfOtherKindsAreReportedToo) {
    ShowForm([&](TProbeForm& f) {
        // A standard exception that is not an Exception; its what() text gets the same closing
        // period.
        f.Button1->OnClick = [](TObject*) { throw std::runtime_error("disk full"); };
    });
    BoxWatcher watcher;
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, QStringLiteral("disk full."));
}

}  // namespace
