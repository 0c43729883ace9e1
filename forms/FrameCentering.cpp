// Centring the outer frame of a window on the primary screen.
#include "forms/FrameCentering.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// How often and how long the frame is watched after showing.
constexpr int kCheckIntervalMs = 10;
constexpr int kMaxChecks = 500;  // 5 s, for a busy machine

QRect PrimaryGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

QRect DesktopGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry() : QRect();
}

}  // namespace

QPoint CenteredFramePosition(QSize frame, QRect screen, QRect desktop) {
    // Integer division truncates toward zero, also for a frame larger than the screen.
    int x = screen.left() + (screen.width() - frame.width()) / 2;
    int y = screen.top() + (screen.height() - frame.height()) / 2;
    x = std::max(x, desktop.left());
    y = std::max(y, desktop.top());
    return {x, y};
}

FrameCentering::FrameCentering(QWidget* window) : QObject(window), window_(window) {
    timer_.setInterval(kCheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &FrameCentering::Check);
}

void FrameCentering::Start(QWidget* window) {
    window->winId();  // the platform window, so that its frame position can be set
    auto* centering = new FrameCentering(window);  // owned by the window (QObject parent)
    centering->Place();
    centering->timer_.start();
}

void FrameCentering::Place() {
    QWindow* handle = window_->windowHandle();
    if (!handle) return;
    const QMargins m = handle->frameMargins();
    const QSize frame = window_->size().grownBy(m);
    const QPoint target = CenteredFramePosition(frame, PrimaryGeometry(), DesktopGeometry());
    if (handle->framePosition() != target) handle->setFramePosition(target);
}

void FrameCentering::Check() {
    QWindow* handle = window_->windowHandle();
    ++checks_;
    if (handle && window_->isVisible()) {
        const bool framed = !handle->frameMargins().isNull();
        if (framed && !framed_) {
            framed_ = true;
            Place();
        } else if (framed_) {
            // Once framed, one more look that the position held; then the rule is done.
            Place();
            checks_ = kMaxChecks;
        }
    }
    if (checks_ >= kMaxChecks) {
        timer_.stop();
        deleteLater();
    }
}
