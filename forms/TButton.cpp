// Push buttons and the keys that click them.
#include "forms/TButton.h"

#include <QKeyEvent>
#include <QPushButton>

#include "forms/TApplication.h"

namespace {

// A push button that also clicks on Enter while it has the focus, as the buttons of every
// window do here (the platform does this only inside dialogs).
class ButtonWidget : public QPushButton {
  public:
    ButtonWidget() {
        setAutoDefault(false);
        setDefault(false);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            mods == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

}  // namespace

TButton::TButton(TComponent* AOwner) : TControl(AOwner, std::make_unique<ButtonWidget>()) {
    auto* button = static_cast<QPushButton*>(Widget());
    button->setFocusPolicy(Qt::StrongFocus);
    SetTabStop(true);
    SetBounds(0, 0, 75, 25);
    QObject::connect(button, &QPushButton::clicked, button, [this] { Click(); });
}

void TButton::SetCaption(const QString& caption) {
    caption_ = caption;
    if (auto* button = static_cast<QPushButton*>(Widget())) button->setText(caption);
}

void TButton::Click() {
    if (OnClick) TApplication::Dispatch(this, [this] { OnClick(this); });
}
