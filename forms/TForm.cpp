// Top-level windows: frame and client size, first showing, activation and closing.
#include "forms/TForm.h"

#include <QWindow>

#include "forms/FrameCentering.h"
#include "forms/TApplication.h"
#include "forms/internal/FormWindow.h"

namespace {

// The margins are zero until the window has a native handle, so until then the callers below take
// the outer frame and the client area to be the same size.
QMargins FrameMargins(const QWidget* w) {
    const QWindow* handle = w ? w->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

}  // namespace

TForm::TForm(TComponent* AOwner) : TControl(AOwner, std::make_unique<FormWindow>(this)) {
    QWidget* w = Widget();
    w->setAutoFillBackground(true);
    // The widget was handed to TControl in a unique_ptr, so Qt must not delete it on close as
    // well.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    SetColor(clBtnFace);
    SetFont(TFont{});
    ApplyWindowFlags();
}

TForm::~TForm() {
    if (auto* window = static_cast<FormWindow*>(Widget())) window->Detach();
}

void TForm::SetCaption(const QString& caption) {
    caption_ = caption;
    if (QWidget* w = Widget()) w->setWindowTitle(caption);
}

// Takes the client size as given and derives the outer bounds from it: 400 x 300 with margins of 4
// left, right and bottom and 30 on top gives a frame of 408 x 334. The fields are set before
// resize(), so a WindowResized() reporting that same size returns at once.
void TForm::SetClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
    const QMargins m = FrameMargins(Widget());
    BoundsChangedOutside(Left(), Top(), width + m.left() + m.right(),
                         height + m.top() + m.bottom());
    if (QWidget* w = Widget()) w->resize(std::max(0, width), std::max(0, height));
    AlignControls();
}

// The reverse of SetClientSize(): the margins are subtracted, so with the same margins a frame of
// 408 x 334 gives back a client area of 400 x 300.
void TForm::SetBounds(int left, int top, int width, int height) {
    const QMargins m = FrameMargins(Widget());
    BoundsChangedOutside(left, top, width, height);
    clientWidth_ = width - m.left() - m.right();
    clientHeight_ = height - m.top() - m.bottom();
    if (QWidget* w = Widget()) {
        w->resize(std::max(0, clientWidth_), std::max(0, clientHeight_));
        if (shownOnce_ && w->windowHandle()) w->windowHandle()->setFramePosition({left, top});
    }
    AlignControls();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    borderIcons_ = icons;
    ApplyWindowFlags();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
    borderStyle_ = style;
    ApplyWindowFlags();
}

// Builds the whole flag set anew from borderStyle_ and borderIcons_, so the two setters can come
// in either order. The minimise, maximise and help buttons need biSystemMenu as well: a bsDialog
// with the default icons gets a title, a system menu and a close button only.
void TForm::ApplyWindowFlags() {
    QWidget* w = Widget();
    if (!w) return;
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (borderStyle_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (borderIcons_ & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool tool = borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin;
            const bool dialog = borderStyle_ == bsDialog;
            if (!tool && !dialog && (borderIcons_ & biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (!tool && !dialog && (borderIcons_ & biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
            if (borderIcons_ & biHelp) flags |= Qt::WindowContextHelpButtonHint;
        }
        if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) flags |= Qt::Tool;
    }
    // setWindowFlags() hides a visible widget, so the visibility is read first and restored
    // afterwards.
    const bool visible = w->isVisible();
    w->setWindowFlags(flags);
    if (visible) w->show();
}

TApplication* TForm::Application() const { return TApplication::Of(this); }

TScreen* TForm::Screen() const {
    const TApplication* app = Application();
    return app ? app->Screen() : nullptr;
}

TControl* TForm::ActiveControl() const {
    const QWidget* w = Widget();
    const QWidget* focus = w ? w->focusWidget() : nullptr;
    if (!focus) return nullptr;
    // The deepest control whose widget is, or holds, the focus widget.
    TControl* found = nullptr;
    // A match replaces everything pending with that child, so the search follows a single path
    // downwards: for an edit on a panel, found is first the panel, then the edit. It ends when no
    // child holds the focus widget.
    std::vector<const TControl*> pending{this};
    while (!pending.empty()) {
        const TControl* c = pending.back();
        pending.pop_back();
        for (int i = 0; i < c->ControlCount(); ++i) {
            TControl* child = c->Controls(i);
            const QWidget* cw = child->Widget();
            if (cw && (cw == focus || cw->isAncestorOf(focus))) {
                found = child;
                pending.assign(1, child);
                break;
            }
        }
    }
    return found;
}

void TForm::DoCreate() {
    UpdateTabChain();
    if (OnCreate) TApplication::Dispatch(this, [this] { OnCreate(this); });
}

void TForm::Show() {
    QWidget* w = Widget();
    if (!w) return;
    if (!shownOnce_) {
        shownOnce_ = true;
        UpdateTabChain();
        w->resize(std::max(0, clientWidth_), std::max(0, clientHeight_));
        switch (position_) {
            case poScreenCenter:
            case poDesktopCenter:
            case poMainFormCenter:
            case poOwnerFormCenter:
                FrameCentering::Start(w);
                break;
            case poDesigned:
            case poDefaultSizeOnly:
                // winId() forces the native window into being; without it windowHandle() could be
                // null on the next line.
                w->winId();
                w->windowHandle()->setFramePosition({Left(), Top()});
                break;
            default:
                break;  // the window manager places it
        }
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void TForm::Close() {
    TCloseAction action = caHide;
    if (OnClose && !TApplication::Dispatch(this, [&] { OnClose(this, action); })) {
        return;  // reported; the window stays open
    }
    // Tested before the main form check, so that a handler can keep the application running by
    // setting caNone.
    if (action == caNone) return;
    TApplication* app = Application();
    if (app && app->MainForm() == this) {
        app->Terminate();
        return;
    }
    QWidget* w = Widget();
    if (!w) return;
    switch (action) {
        case caMinimize:
            w->showMinimized();
            break;
        case caFree:
            w->hide();
            // Destroyed once the current message is done; the timer goes with the widget.
            QTimer::singleShot(0, w, [this] { delete this; });
            break;
        default:
            w->hide();
            break;
    }
}

// The widget already has its new size here, so only the stored sizes and the layout follow.
void TForm::WindowResized(int clientWidth, int clientHeight) {
    if (clientWidth == clientWidth_ && clientHeight == clientHeight_) return;
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    const QMargins m = FrameMargins(Widget());
    BoundsChangedOutside(Left(), Top(), clientWidth + m.left() + m.right(),
                         clientHeight + m.top() + m.bottom());
    AlignControls();
}

// Ignored before the first showing, so that Left and Top keep the layout's values for Show() to
// apply.
void TForm::WindowMoved() {
    const QWidget* w = Widget();
    if (!w || !w->windowHandle() || !shownOnce_) return;
    const QPoint p = w->windowHandle()->framePosition();
    BoundsChangedOutside(p.x(), p.y(), Width(), Height());
}

// Gives the focus to the first control in tab order that can take it, but only when the window has
// no focus widget yet; coming back to the window leaves the focus where it was.
void TForm::WindowActivated() {
    QWidget* w = Widget();
    if (!w || w->focusWidget()) return;
    std::vector<TControl*> chain;
    CollectTabChain(chain);
    for (TControl* c : chain) {
        if (c->CanFocus()) {
            c->SetFocus();
            return;
        }
    }
}
