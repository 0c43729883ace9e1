// TControl: the base of every visible control. It owns the platform widget that draws it, sits in
// a parent control, and keeps the layout values of the window layouts: bounds in pixels relative to
// the parent's client area, alignment (aligned controls share the parent's client area in the
// order top, bottom, left, right, client), anchors (an unaligned control keeps its distance to the
// anchored edges when the parent is resized), tab order and tab stop, visibility, font and colour.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/Component.h"
#include "forms/TColor.h"
#include "forms/TFont.h"

enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind : std::uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = std::uint8_t;

class TControl : public TComponent {
  public:
    ~TControl() override;
    QString ClassName() const override { return QStringLiteral("TControl"); }

    TControl* Parent() const { return parent_; }
    // Puts the control into `parent` (or takes it out with null); it is shown when it is visible
    // and the parent is shown, and it takes the parent's font while ParentFont is on.
    void SetParent(TControl* parent);
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    TControl* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
    void SetTop(int v) { SetBounds(left_, v, width_, height_); }
    void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
    void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
    // The area that child controls share; for most controls the whole control.
    virtual int ClientWidth() const { return width_; }
    virtual int ClientHeight() const { return height_; }

    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    TAnchors Anchors() const { return anchors_; }
    void SetAnchors(TAnchors anchors);

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool on);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);

    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    bool ParentFont() const { return parentFont_; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);

    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    // The platform widget that draws the control (for the window layer and its tests).
    QWidget* Widget() const { return widget_.data(); }

  protected:
    // Updates the stored bounds without moving the widget (a window that the user moved or sized).
    void BoundsChangedOutside(int left, int top, int width, int height);

    // Takes ownership of `widget`, which the derived class has made.
    TControl(TComponent* AOwner, std::unique_ptr<QWidget> widget);

    // Places the child controls after a change of this control's client size.
    void AlignControls();
    // Puts the widget where the bounds say; a window places itself instead.
    virtual void ApplyGeometry();
    // The focusable controls of this control and its children, in tab order.
    void CollectTabChain(std::vector<TControl*>& chain) const;
    // Makes the platform's focus chain follow the tab order of the whole tree below this control.
    void UpdateTabChain();

  private:
    void SetBoundsFromParent(int left, int top, int width, int height);
    void StoreBounds(int left, int top, int width, int height);
    void RememberAnchorDistances();
    void PropagateFont();

    QPointer<QWidget> widget_;
    TControl* parent_ = nullptr;
    std::vector<TControl*> controls_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    int rightDistance_ = 0, bottomDistance_ = 0;
    TAlign align_ = alNone;
    TAnchors anchors_ = akLeft | akTop;
    int tabOrder_ = -1;
    bool tabStop_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    TFont font_;
    bool parentFont_ = true;
    TColor color_ = clBtnFace;
};
