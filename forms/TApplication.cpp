// The application object: windows, message loop, error reporting.
#include "forms/TApplication.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include "db/Exception.h"
#include "forms/TForm.h"
#include "forms/TScreen.h"
#include "forms/internal/ExceptionText.h"

namespace {

QIcon LoadMainIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 256}) {
        const QString path = QStringLiteral(":/MAINICON/%1.png").arg(size);
        if (QFileInfo::exists(path)) icon.addFile(path, QSize(size, size));
    }
    return icon;
}

QMessageBox::Icon BoxIcon(int flags) {
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

TApplication::TApplication(TScreen* screen) : TComponent(nullptr), screen_(screen) {
    title_ = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    icon_ = LoadMainIcon();
    if (!icon_.isNull()) QApplication::setWindowIcon(icon_);
    // Only Terminate and the end of the session end the loop, never the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() {
    // The windows go first, while the application they report to still stands.
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

void TApplication::Initialize() {
    // The data-access layer creates its objects on this thread only and needs no further set-up
    // here; the flag records that the program made the call before creating any of them.
    initialized_ = true;
}

void TApplication::BuildForm(TForm* form) { form->DoCreate(); }

void TApplication::FormCreated(TForm* form) {
    if (!mainForm_) mainForm_ = form;
}

void TApplication::Notification(TComponent* AComponent) {
    if (AComponent == mainForm_) mainForm_ = nullptr;
}

void TApplication::Run() {
    if (terminated_) return;
    if (mainForm_ && ShowMainForm) mainForm_->Show();
    if (!terminated_) QApplication::exec();
}

namespace {

// Ends the running loops. Outside any loop nothing is called: the platform would remember the
// request and end the next loop at once, a message box's included.
void LeaveLoops() {
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

}  // namespace

void TApplication::Terminate() {
    terminated_ = true;
    LeaveLoops();
}

void TApplication::EndSession() {
    sessionEnded_ = true;
    terminated_ = true;
    // Leaves the main loop and every loop nested in it (an open message box included).
    LeaveLoops();
}

void TApplication::HandleException(TObject* Sender) {
    if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    const std::exception_ptr current = std::current_exception();
    if (!current) return;
    try {
        std::rethrow_exception(current);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        if (OnException) {
            OnException(Sender, e);
        } else {
            ShowException(&e);
        }
    } catch (const std::bad_alloc&) {
        const Exception e(QStringLiteral("メモリが不足しています"));
        ShowException(&e);
    } catch (const std::exception& e) {
        const Exception wrapped(QString::fromUtf8(e.what()));
        ShowException(&wrapped);
    } catch (...) {
        const Exception unknown(QStringLiteral("不明な例外が発生しました"));
        ShowException(&unknown);
    }
}

void TApplication::ShowException(const Exception* E) {
    if (!E) return;
    MessageBox(ExceptionBoxText(*E), title_, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const QString& Text, const QString& Caption, int Flags) {
    const QPointer<QWidget> owner = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();
    QMessageBox box(BoxIcon(Flags), Caption, Text, QMessageBox::NoButton, owner.data());
    box.setWindowModality(Qt::ApplicationModal);
    struct Choice {
        QMessageBox::StandardButton button;
        const char16_t* text;
        int result;
    };
    std::vector<Choice> choices;
    switch (Flags & 0x0F) {
        case MB_OKCANCEL:
            choices = {{QMessageBox::Ok, u"OK", IDOK},
                       {QMessageBox::Cancel, u"キャンセル", IDCANCEL}};
            break;
        case MB_YESNO:
            choices = {{QMessageBox::Yes, u"はい(&Y)", IDYES},
                       {QMessageBox::No, u"いいえ(&N)", IDNO}};
            break;
        default:
            choices = {{QMessageBox::Ok, u"OK", IDOK}};
            break;
    }
    for (const Choice& c : choices) {
        QPushButton* button = box.addButton(c.button);
        button->setText(QString::fromUtf16(c.text));
        button->setIcon(QIcon());
    }
    box.setDefaultButton(choices.front().button);
    if (choices.size() > 1) box.setEscapeButton(choices.back().button);
    const int pressed = box.exec();
    box.hide();
    // The window and the control that had the focus get it back.
    if (owner && owner->isVisible()) {
        owner->activateWindow();
        if (focus && owner->isAncestorOf(focus)) focus->setFocus(Qt::ActiveWindowFocusReason);
    }
    for (const Choice& c : choices) {
        if (pressed == c.button) return c.result;
    }
    return choices.size() > 1 ? choices.back().result : IDOK;
}

TApplication* TApplication::Of(const TComponent* component) {
    for (const TComponent* c = component; c; c = c->Owner()) {
        if (auto* app = dynamic_cast<const TApplication*>(c)) return const_cast<TApplication*>(app);
    }
    return nullptr;
}

bool TApplication::Dispatch(TComponent* sender, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        if (TApplication* app = Of(sender)) {
            app->HandleException(sender);
        } else {
            // A component outside any application: nothing may escape into the event loop.
            QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                                  QStringLiteral("不明な例外が発生しました."));
        }
        return false;
    }
}
