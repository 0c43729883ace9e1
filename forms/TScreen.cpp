// The screen-wide cursor over the platform's stack of override cursors.
#include "forms/TScreen.h"

#include <xcb/xcb.h>

#include <QCursor>
#include <QGuiApplication>

namespace {

Qt::CursorShape ShapeOf(TCursor cursor) {
    switch (cursor) {
        case crHourGlass:
            return Qt::WaitCursor;
        case crAppStart:
            return Qt::BusyCursor;
        case crCross:
            return Qt::CrossCursor;
        case crIBeam:
            return Qt::IBeamCursor;
        case crNo:
            return Qt::ForbiddenCursor;
        case crHandPoint:
            return Qt::PointingHandCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// The change must reach the display while a command keeps the thread busy, without letting the
// event loop run (which would take input in the middle of the command).
void FlushToDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) xcb_flush(x11->connection());
}

}  // namespace

TScreen::~TScreen() {
    if (cursor_ != crDefault) SetCursor(crDefault);
}

void TScreen::SetCursor(TCursor cursor) {
    cursor_ = cursor;
    if (!qGuiApp) return;
    if (cursor == crDefault) {
        while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    } else if (QGuiApplication::overrideCursor()) {
        QGuiApplication::changeOverrideCursor(QCursor(ShapeOf(cursor)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(ShapeOf(cursor)));
    }
    FlushToDisplay();
}
