// Centring a window's outer frame on the primary screen at its first showing: the full screen
// geometry (not the work area), each half-difference truncated toward zero, and never further
// left or up than the desktop's left and top edges. The frame's margins are known only once the
// window manager has framed the window, so the window is placed from its client size before it
// is shown and moved once more when the margins arrive.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

class QWidget;

// Where a frame of `frame` size goes on `screen`, the desktop being `desktop`.
QPoint CenteredFramePosition(QSize frame, QRect screen, QRect desktop);

class FrameCentering : public QObject {
    Q_OBJECT
  public:
    // Places `window` (a top-level widget, not yet shown) and follows it for a short while after
    // it is shown; the object lives as a child of the window and goes when done.
    static void Start(QWidget* window);

  private:
    explicit FrameCentering(QWidget* window);
    void Place();
    void Check();

    QWidget* window_;  // the parent of this object
    QTimer timer_;
    int checks_ = 0;
    bool framed_ = false;
};
