// Platform: what exists before the program's first step and goes after its last: the session-end
// watcher, the platform's application (made here unless one exists already, as in tests) with its
// texts in Japanese, the screen object and the application object. Run executes the program's
// start-up sequence and turns its outcome into the process's exit code: 0 after a normal end or the
// end of the session, 1 when the start-up fails, after the fatal-error box has shown the
// exception's class and message. The program reads no command line: the platform's application
// is given the program's name alone, so options meant for the toolkit (-style, -geometry,
// -reverse, -platform, ...) change nothing.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class PlatformApplication;
class QTranslator;
class SessionEndWatcher;
class TApplication;
class TScreen;

class Platform {
  public:
    // Only argv[0] is used; it must outlive the platform.
    Platform(int& argc, char** argv);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    TApplication* Application() const { return application_.get(); }
    TScreen* Screen() const { return screen_.get(); }

    // Runs `program` (the start-up sequence) and returns the exit code. The windows and their
    // components are destroyed before it returns.
    int Run(const std::function<void(TApplication* Application)>& program);

    // The fatal-error box of a failed start-up.
    void ShowFatalError(const QString& className, const QString& message);

  private:
    // The argument list the platform's application keeps a reference to: the name alone.
    int qt_argc_ = 1;
    char* qt_argv_[2] = {nullptr, nullptr};
    std::unique_ptr<SessionEndWatcher> watcher_;
    std::unique_ptr<PlatformApplication> qtApplication_;
    std::unique_ptr<QTranslator> translator_;
    std::unique_ptr<TScreen> screen_;
    std::unique_ptr<TApplication> application_;
};

// The whole program: the platform, the start-up sequence, the exit code.
int RunProgram(int argc, char** argv, void (*program)(TApplication* Application));
