// Window-system events of a form.
#include "forms/internal/FormWindow.h"

#include <QCloseEvent>
#include <QResizeEvent>

#include "forms/TForm.h"

FormWindow::FormWindow(TForm* form) : QWidget(nullptr), form_(form) {}

void FormWindow::closeEvent(QCloseEvent* event) {
    // The form decides; the widget itself never closes on its own.
    event->ignore();
    if (form_) form_->Close();
}

void FormWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (form_) form_->WindowResized(event->size().width(), event->size().height());
}

void FormWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (form_) form_->WindowMoved();
}

void FormWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (form_ && event->type() == QEvent::ActivationChange && isActiveWindow()) {
        form_->WindowActivated();
    }
}
