// Session end: SIGTERM and SIGHUP through a signal descriptor, and the session manager's request.
#include "forms/internal/SessionEndWatcher.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>

namespace {

sigset_t SessionSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

SessionEndWatcher::SessionEndWatcher() {
    const sigset_t set = SessionSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

SessionEndWatcher::~SessionEndWatcher() {
    notifier_.reset();
    if (fd_ >= 0) close(fd_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void SessionEndWatcher::Start(std::function<void()> onEnd) {
    onEnd_ = std::move(onEnd);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            signalfd_siginfo info;
            while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            }
            Fire();
        });
    }
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { Fire(); });
    }
}

void SessionEndWatcher::Fire() {
    if (fired_) return;
    fired_ = true;
    if (onEnd_) onEnd_();
}
