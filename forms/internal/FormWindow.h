// FormWindow: the top-level widget behind a TForm. It hands the window system's requests (close,
// resize, move, activation) to its form and otherwise draws nothing but the background.
#pragma once

#include <QWidget>

class TForm;

class FormWindow : public QWidget {
    Q_OBJECT
  public:
    explicit FormWindow(TForm* form);
    // The form is going: no more events are handed to it.
    void Detach() { form_ = nullptr; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    TForm* form_;  // the form that owns this widget, null once it is being destroyed
};
