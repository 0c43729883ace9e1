// The last line of defence of the message loop.
#include "forms/internal/PlatformApplication.h"

#include "forms/TApplication.h"

bool PlatformApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (reporter_) reporter_->HandleException(nullptr);
        return false;
    }
}
