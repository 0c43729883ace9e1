// Start and end of a program: the failing create handler, the failing close handler, a failure
// while the window is built (fatal box, exit code 1), the end of the session, and the screen's
// one-value cursor.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "db/Exception.h"
#include "forms/Platform.h"
#include "forms/TApplication.h"
#include "forms/TScreen.h"
#include "forms/testing/BoxWatcher.h"
#include "forms/testing/TestPlatform.h"
#include "forms/tests/ProbeForm.h"

namespace {

// Overrides ClassName so that the fatal box can be checked for the name of the thrown class as
// well as for its message.
class EProbeError : public Exception {
  public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EProbeError"); }
};

class Startup : public ::testing::Test {
  protected:
    TestPlatform platform;
    TApplication* app = platform.Application();

    // Runs `steps` one after the other from the running loop, each once the previous is done.
    static void Later(int ms, std::function<void()> step) {
        // Each call starts one single-shot timer. Steps run in sequence only when the next Later
        // is called inside the previous step.
        QTimer::singleShot(ms, qApp, std::move(step));
    }
};

TEST_F(Startup, FailingCreateHandlerIsReportedBeforeTheWindowWhichThenWorks) {
    TProbeForm* form = nullptr;
    BoxWatcher watcher;
    NextProbeLayout() = [&](TProbeForm& f) {
        // The layout is the earliest point with a widget to hand over, before the OnCreate set on
        // the next line can fail.
        watcher.Observe(f.Widget());
        f.OnCreate = [](TObject*) { throw Exception(QStringLiteral("../Data を開けません")); };
    };
    bool shownAndWorking = false;
    const int code = platform.Run([&](TApplication* Application) {
        Application->CreateForm(form);
        // A failing OnCreate does not undo the creation: the form is still assigned, unlike after
        // a failure in the layout itself.
        ASSERT_NE(form, nullptr);
        // Queued before Run, because Run returns only after the loop has ended.
        Later(50, [&] {
            QTest::mouseClick(form->Button2->Widget(), Qt::LeftButton);
            shownAndWorking = form->Widget()->isVisible() && form->clicks2 == 1;
            // Closing the window ends the loop; without this the test would not return from Run.
            form->Close();
        });
        Application->Run();
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, QStringLiteral("../Data を開けません."));
    EXPECT_EQ(watcher.Boxes()[0].owner, nullptr);
    EXPECT_FALSE(watcher.Boxes()[0].ownerVisible);
    EXPECT_TRUE(shownAndWorking);
}

TEST_F(Startup, FailingCloseHandlerKeepsTheWindowOpenUntilAClosingSucceeds) {
    TProbeForm* form = nullptr;
    int closes = 0;
    NextProbeLayout() = [&](TProbeForm& f) {
        f.OnClose = [&](TObject*, TCloseAction& action) {
            EXPECT_EQ(action, caHide);
            // The count rises before the throw, so the first closing fails with closes at 1 and
            // the second, at 2, goes through with the action left at caHide.
            if (++closes == 1) throw Exception(QStringLiteral("接続を閉じられません"));
        };
    };
    BoxWatcher watcher;
    bool openAfterFailure = false;
    const int code = platform.Run([&](TApplication* Application) {
        Application->CreateForm(form);
        Later(30, [&] {
            form->Widget()->close();  // as the close button does
            // Scheduled only after the first close() has returned, so the state read here is the
            // one the failed closing left behind.
            Later(30, [&] {
                openAfterFailure = form->Widget()->isVisible() && !app->Terminated();
                form->Widget()->close();
            });
        });
        Application->Run();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(openAfterFailure);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].text, QStringLiteral("接続を閉じられません."));
    EXPECT_EQ(app->ComponentCount(), 0);  // the window and its components are gone
}

TEST_F(Startup, FailureWhileBuildingTheWindowEndsWithTheFatalBoxAndExitCode1) {
    TProbeForm* form = nullptr;
    bool builtPartDestroyed = false;
    bool createRan = false;
    NextProbeLayout() = [&](TProbeForm& f) {
        f.OnCreate = [&](TObject*) { createRan = true; };
        // Owned by the half-built form and created before the throw, so its flag shows that the
        // parts already built are freed.
        new TDestroyProbe(&f, &builtPartDestroyed);
        throw EProbeError(QStringLiteral("データアクセス オブジェクトを作成できません"));
    };
    BoxWatcher watcher;
    bool ran = false;
    // The exception leaves CreateForm and skips the rest of this function; platform.Run catches
    // it, shows the box and returns 1.
    const int code = platform.Run([&](TApplication* Application) {
        Application->CreateForm(form);
        ran = true;
        Application->Run();
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(createRan);
    EXPECT_EQ(form, nullptr);
    EXPECT_TRUE(builtPartDestroyed);
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    // Only the class name and the message are required, which leaves the rest of the fatal box's
    // wording free.
    EXPECT_TRUE(watcher.Boxes()[0].text.contains(QStringLiteral("EProbeError")));
    EXPECT_TRUE(watcher.Boxes()[0].text.contains(
        QStringLiteral("データアクセス オブジェクトを作成できません")));
    EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.Boxes()[0].title, app->Title());
}

TEST_F(Startup, SessionEndStopsAtOnceWithoutTheCloseHandler) {
    TProbeForm* form = nullptr;
    bool closed = false, destroyed = false;
    NextProbeLayout() = [&](TProbeForm& f) {
        f.OnClose = [&](TObject*, TCloseAction&) { closed = true; };
        new TDestroyProbe(&f, &destroyed);
    };
    const int code = platform.Run([&](TApplication* Application) {
        Application->CreateForm(form);
        Later(30, [&] { app->EndSession(); });
        Application->Run();
        // Together with the check after platform.Run, this places the destruction between the end
        // of this function and the return of platform.Run.
        EXPECT_FALSE(destroyed);  // not before the loop has ended
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(destroyed);
}

TEST_F(Startup, SessionEndWhileAnErrorBoxIsOpenEndsWithoutShowingTheWindow) {
    TProbeForm* form = nullptr;
    bool ever_shown = false;
    NextProbeLayout() = [&](TProbeForm& f) {
        f.OnCreate = [](TObject*) { throw Exception(QStringLiteral("失敗")); };
    };
    // The box is left open; the session ends under it.
    BoxWatcher watcher{QString()};
    // Set before platform.Run because the open box holds up the startup; the timer then fires from
    // the loop that runs while the box is open.
    Later(100, [&] { app->EndSession(); });
    const int code = platform.Run([&](TApplication* Application) {
        Application->CreateForm(form);
        Application->Run();
        // The form can still be read here, since it is destroyed only after this function returns.
        ever_shown = form->Widget()->isVisible();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(ever_shown);
    EXPECT_EQ(watcher.Boxes().size(), 1u);
}

TEST_F(Startup, ThePlatformsOwnTextsAreJapanese) {
    // This is a text of Qt's own, and translate returns the English source when no installed
    // translator has it, so the check shows that the platform loaded a Japanese translation.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("コピー(&C)"));
}

// Qt keeps override cursors on a stack, where each one set needs its own restore. Setting
// crHourGlass twice and crDefault once must still leave no override, so SetCursor may not push a
// second entry for the repeated value.
TEST(Screen, CursorIsOneValueNotACount) {
    TScreen screen;
    screen.SetCursor(crHourGlass);
    screen.SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    screen.SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(screen.Cursor(), crDefault);
}

}  // namespace
