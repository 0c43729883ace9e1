// TForm: a top-level window built from its layout. Its bounds are the outer frame, its client
// area is what the controls share. Closing it (close button, system menu, Alt+F4 or Close) raises
// OnClose with caHide; when the handler leaves an action other than caNone, the main window ends
// the application and any other window hides (caHide), minimises (caMinimize) or is destroyed
// (caFree). The window is not hidden when the main window closes: it goes when it is destroyed.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "forms/TControl.h"

class TApplication;
class TScreen;

enum TPosition : std::uint8_t {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = std::uint8_t;
enum TFormBorderStyle : std::uint8_t {
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin,
};
enum TCloseAction : std::uint8_t { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public TControl {
  public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;
    QString ClassName() const override { return QStringLiteral("TForm"); }

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    int ClientWidth() const override { return clientWidth_; }
    int ClientHeight() const override { return clientHeight_; }
    void SetClientWidth(int width) { SetClientSize(width, clientHeight_); }
    void SetClientHeight(int height) { SetClientSize(clientWidth_, height); }
    void SetClientSize(int width, int height);
    // The outer frame; before the first showing the frame is taken to be the client area.
    void SetBounds(int left, int top, int width, int height) override;

    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    TBorderIcons BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons icons);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style);
    // The window never scrolls; these keep the layout's values.
    bool HorzScrollBarVisible = true;
    bool VertScrollBarVisible = true;
    // Kept from the layout: sizes are never scaled to the screen's resolution here.
    bool Scaled = true;
    // False: OnCreate is raised after the whole layout has been built (the only order here).
    bool OldCreateOrder = false;

    TNotifyEvent OnCreate;
    TCloseEvent OnClose;

    // The control that has the focus inside this window, or null.
    TControl* ActiveControl() const;
    void Show();
    void Close();

    TApplication* Application() const;
    TScreen* Screen() const;

    // Called by the application once the layout is applied: tab chain, then OnCreate, whose
    // exception is reported and counts as handled.
    void DoCreate();
    // From the window system: the user moved, resized, activated or asked to close the window.
    void WindowResized(int clientWidth, int clientHeight);
    void WindowMoved();
    void WindowActivated();

  private:
    void ApplyWindowFlags();

    QString caption_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    TPosition position_ = poDesigned;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    TFormBorderStyle borderStyle_ = bsSizeable;
    bool shownOnce_ = false;
};
