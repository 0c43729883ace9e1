// SessionEndWatcher: turns the end of the user's session into one notification on the
// user-interface thread. The session ends when the process receives SIGTERM or SIGHUP (log-off,
// shut-down, the terminal going away) or when the session manager asks the program to save its
// state before ending it. The signals are taken from a signal descriptor, so they must be blocked
// before any other thread starts: construct the watcher first, Start it once the application
// exists.
#pragma once

#include <signal.h>

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

class SessionEndWatcher : public QObject {
    Q_OBJECT
  public:
    // Blocks SIGTERM and SIGHUP for this thread and the threads it starts from now on.
    SessionEndWatcher();
    // Closes the descriptor and restores the signal mask.
    ~SessionEndWatcher() override;
    SessionEndWatcher(const SessionEndWatcher&) = delete;
    SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

    // Calls `onEnd` (once) when the session ends. Needs the application object.
    void Start(std::function<void()> onEnd);

  private:
    void Fire();

    sigset_t previousMask_{};
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onEnd_;
    bool fired_ = false;
};
