// TButton: a push button. OnClick is raised by a mouse click, by Space (on release) and by Enter
// while the button has the focus; Esc does nothing. An exception that leaves OnClick is reported
// in the standard error box.
#pragma once

#include <QString>

#include "forms/TControl.h"

class TButton : public TControl {
  public:
    explicit TButton(TComponent* AOwner);
    QString ClassName() const override { return QStringLiteral("TButton"); }

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);

    TNotifyEvent OnClick;
    // Raises OnClick as a click would.
    void Click();

  private:
    QString caption_;
};
