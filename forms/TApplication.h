// TApplication: the application object. It owns the windows made with CreateForm (the first is
// the main window), runs the message loop, and reports every exception that leaves an event
// handler in the standard error box. Title defaults to the program file's name without its
// extension; the icon is the program's MAINICON resource.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>

#include "db/Component.h"

class Exception;
class TForm;
class TScreen;

// MessageBox flags and results.
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class TApplication : public TComponent {
  public:
    // `screen` is the screen object of the same process; it outlives the application.
    explicit TApplication(TScreen* screen);
    ~TApplication() override;
    QString ClassName() const override { return QStringLiteral("TApplication"); }

    // Readies the user-interface thread for the data-access objects.
    void Initialize();
    bool Initialized() const { return initialized_; }

    // The main window owns the program's taskbar entry (on this platform every top-level window
    // has its own entry, so the flag is kept for the program's sake only).
    bool MainFormOnTaskBar = false;
    // Run shows the main window first.
    bool ShowMainForm = true;
    // Replaces the standard error box when set.
    std::function<void(TObject* Sender, const Exception& E)> OnException;

    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    const QIcon& Icon() const { return icon_; }
    TScreen* Screen() const { return screen_; }
    TForm* MainForm() const { return mainForm_; }

    // Creates a window of class T owned by the application, stores it in `reference` and builds
    // it: the layout (the function ApplyLayout(T&) of the window's unit), then its create event.
    // The first window made this way becomes the main window. When construction fails the
    // reference is left empty, the partly built window is destroyed and the exception goes on.
    template <class T>
    void CreateForm(T*& reference);

    // Shows the main window and dispatches messages until Terminate or the end of the session.
    void Run();
    // Ends the message loop after the current message.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // The user's session ends: the loop (and any box open inside it) ends at once, no window is
    // asked to close.
    void EndSession();
    bool SessionEnded() const { return sessionEnded_; }

    // Reports the exception being handled (call it inside a catch block): EAbort silently,
    // anything else through OnException or ShowException.
    void HandleException(TObject* Sender);
    // The standard error box for E: its text (see ExceptionText.h), the title, error icon, OK.
    void ShowException(const Exception* E);
    // A modal box owned by the active window (none when no window is active), the other windows
    // disabled while it is open. Returns IDOK, IDCANCEL, IDYES or IDNO.
    int MessageBox(const QString& Text, const QString& Caption, int Flags);

    // The application that owns `component` through its owner chain, or null.
    static TApplication* Of(const TComponent* component);
    // Runs an event handler of `sender`; an exception that leaves it is reported by the
    // application (HandleException). Returns false when the handler ended with an exception.
    static bool Dispatch(TComponent* sender, const std::function<void()>& handler);

  protected:
    void Notification(TComponent* AComponent) override;

  private:
    void FormCreated(TForm* form);
    static void BuildForm(TForm* form);

    TScreen* screen_;
    QString title_;
    QIcon icon_;
    TForm* mainForm_ = nullptr;
    bool initialized_ = false;
    bool terminated_ = false;
    bool sessionEnded_ = false;
};

template <class T>
void TApplication::CreateForm(T*& reference) {
    reference = nullptr;
    T* form = new T(this);  // owned by this application from here on
    try {
        reference = form;
        ApplyLayout(*form);
        BuildForm(form);
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    FormCreated(form);
}
