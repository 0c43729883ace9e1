// Test helper: watches for modal message boxes while a test runs, records what each one showed
// (title, text, icon, buttons, owner) and answers it by pressing a button, so that code which
// opens a box can run to its end inside a test.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QPointer<QWidget> owner;
    bool ownerVisible = false;  // whether a given window was on screen while the box was open
};

class BoxWatcher {
  public:
    // `whileOpen` runs once per box before it is answered (to poke at the rest of the program);
    // with an empty `answer` the box is left open.
    explicit BoxWatcher(QString answer = QStringLiteral("OK"),
                        std::function<void(QMessageBox*)> whileOpen = {})
        : answer_(std::move(answer)), whileOpen_(std::move(whileOpen)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    void SetWhileOpen(std::function<void(QMessageBox*)> whileOpen) {
        whileOpen_ = std::move(whileOpen);
    }
    // The window whose visibility is recorded with each box.
    void Observe(QWidget* window) { observed_ = window; }
    const std::vector<SeenBox>& Boxes() const { return boxes_; }

  private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last_) return;
        last_ = box;
        SeenBox seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.owner = box->parentWidget();
        seen.ownerVisible = observed_ && observed_->isVisible();
        QAbstractButton* press = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen.buttons << b->text();
            if (b->text() == answer_) press = b;
        }
        boxes_.push_back(seen);
        if (whileOpen_) whileOpen_(box);
        if (answer_.isEmpty()) return;
        if (press) {
            press->click();
        } else {
            box->reject();
        }
    }

    QString answer_;
    std::function<void(QMessageBox*)> whileOpen_;
    QTimer timer_;
    QPointer<QMessageBox> last_;
    QPointer<QWidget> observed_;
    std::vector<SeenBox> boxes_;
};
