// Layout, parenting, tab order and look of the visible controls.
#include "forms/TControl.h"

#include <algorithm>

// Keeps the tree of controls with their stored bounds and passes layout, fonts and tab order on to
// the platform widgets. Aligned controls get their rectangles from the parent's AlignControls,
// while unaligned ones are placed by their own bounds and later moved by their anchors. A size
// change runs down the tree, since each resized control lays out its own children. The widget can
// be gone before the control, so the methods test Widget() before they use it.
TControl::TControl(TComponent* AOwner, std::unique_ptr<QWidget> widget)
    : TComponent(AOwner), widget_(widget.release()) {}

TControl::~TControl() {
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The children stay with their owner; their widgets go with this one.
    for (TControl* child : controls_) child->parent_ = nullptr;
    // Qt deletes the child widgets along with this one, which turns the children's widget_
    // pointers null. If a parent's widget has already taken this one with it, the pointer is null
    // here and the delete does nothing.
    delete widget_.data();
}

void TControl::SetParent(TControl* parent) {
    if (parent == parent_) return;
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_) {
        // A control without a tab order goes behind its siblings: beside orders 0 and 3 it gets 4.
        // An order that was set before, or kept from an earlier parent, is not changed.
        if (tabOrder_ < 0) {
            int next = 0;
            for (const TControl* sibling : parent_->controls_) {
                next = std::max(next, sibling->tabOrder_ + 1);
            }
            tabOrder_ = next;
        }
        parent_->controls_.push_back(this);
        // Only the stored font is copied; the widget itself inherits its font from the parent
        // widget.
        if (parentFont_) {
            font_ = parent_->font_;
            PropagateFont();
        }
    }
    if (QWidget* w = Widget()) {
        w->setParent(parent_ ? parent_->Widget() : nullptr);
        // QWidget::setParent hides the widget, so the visible flag has to be applied again
        // afterwards.
        if (parent_) w->setVisible(visible_);
    }
    if (parent_ && align_ != alNone) {
        parent_->AlignControls();
    } else {
        ApplyGeometry();
        RememberAnchorDistances();
    }
}

void TControl::StoreBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const bool resized = width != width_ || height != height_;
    StoreBounds(left, top, width, height);
    if (parent_ && align_ != alNone) {
        parent_->AlignControls();
        return;
    }
    ApplyGeometry();
    RememberAnchorDistances();
    if (resized) AlignControls();
}

void TControl::BoundsChangedOutside(int left, int top, int width, int height) {
    StoreBounds(left, top, width, height);
}

// Used by AlignControls only. It leaves the anchor distances alone, because they must still
// describe the last explicit placement. The children are laid out again only after a size change,
// as their coordinates are relative to this control.
void TControl::SetBoundsFromParent(int left, int top, int width, int height) {
    const bool resized = width != width_ || height != height_;
    const bool moved = left != left_ || top != top_;
    StoreBounds(left, top, width, height);
    if (resized || moved) ApplyGeometry();
    if (resized) AlignControls();
}

// Measures the gaps that the right and bottom anchors keep. With a client width of 300, a control
// at left 200 with width 80 has a right distance of 20. Without a parent there is nothing to
// measure; SetParent or a later SetBounds does it.
void TControl::RememberAnchorDistances() {
    if (!parent_) return;
    rightDistance_ = parent_->ClientWidth() - (left_ + width_);
    bottomDistance_ = parent_->ClientHeight() - (top_ + height_);
}

void TControl::ApplyGeometry() {
    if (QWidget* w = Widget())
        w->setGeometry(left_, top_, std::max(0, width_), std::max(0, height_));
}

// The first loop gives aligned controls strips of the client area, the second moves the unaligned
// ones by their anchors.
void TControl::AlignControls() {
    int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    // Each pass cuts from what the earlier ones left. In an area of 300 by 200, a top control 30
    // high and a left control 50 wide leave 250 by 170 at (50, 30) for alClient. Controls with the
    // same alignment are served in the order of controls_.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls_) {
            // A hidden aligned control takes no space.
            if (c->align_ != pass || !c->visible_) continue;
            switch (pass) {
                case alTop:
                    c->SetBoundsFromParent(left, top, right - left, c->height_);
                    top += c->height_;
                    break;
                case alBottom:
                    c->SetBoundsFromParent(left, bottom - c->height_, right - left, c->height_);
                    bottom -= c->height_;
                    break;
                case alLeft:
                    c->SetBoundsFromParent(left, top, c->width_, bottom - top);
                    left += c->width_;
                    break;
                case alRight:
                    c->SetBoundsFromParent(right - c->width_, top, c->width_, bottom - top);
                    right -= c->width_;
                    break;
                default:
                    c->SetBoundsFromParent(left, top, std::max(0, right - left),
                                           std::max(0, bottom - top));
                    break;
            }
        }
    }
    const int pw = ClientWidth(), ph = ClientHeight();
    // When the client width grows from 300 to 400, the control at left 200, width 80 and right
    // distance 20 becomes 180 wide with both side anchors, or moves to left 300 with akRight
    // alone. Hidden controls are moved too. A width clamped to 0 in a small parent comes back when
    // the parent grows, because the distance is kept.
    for (TControl* c : controls_) {
        if (c->align_ != alNone) continue;
        int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
        if (c->anchors_ & akRight) {
            if (c->anchors_ & akLeft) {
                w = std::max(0, pw - c->rightDistance_ - l);
            } else {
                l = pw - c->rightDistance_ - w;
            }
        }
        if (c->anchors_ & akBottom) {
            if (c->anchors_ & akTop) {
                h = std::max(0, ph - c->bottomDistance_ - t);
            } else {
                t = ph - c->bottomDistance_ - h;
            }
        }
        c->SetBoundsFromParent(l, t, w, h);
    }
}

void TControl::SetAlign(TAlign align) {
    if (align == align_) return;
    align_ = align;
    if (parent_) parent_->AlignControls();
}

// The distances are measured afresh, so the new anchors hold from the present layout.
void TControl::SetAnchors(TAnchors anchors) {
    anchors_ = anchors;
    RememberAnchorDistances();
}

void TControl::SetTabOrder(int order) { tabOrder_ = order; }

void TControl::SetTabStop(bool on) {
    tabStop_ = on;
    // A widget that takes no focus at all stays that way. Turning the tab stop off still lets a
    // mouse click give the focus.
    if (QWidget* w = Widget(); w && w->focusPolicy() != Qt::NoFocus) {
        w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void TControl::SetVisible(bool on) {
    visible_ = on;
    // Without a parent the widget would open as a window of its own, so only the flag is kept and
    // SetParent applies it later.
    if (QWidget* w = Widget(); w && parent_) w->setVisible(on);
    if (parent_ && align_ != alNone) parent_->AlignControls();
}

void TControl::SetEnabled(bool on) {
    enabled_ = on;
    if (QWidget* w = Widget()) w->setEnabled(on);
}

void TControl::SetFont(const TFont& font) {
    font_ = font;
    parentFont_ = false;
    if (QWidget* w = Widget()) w->setFont(font_.ToQFont());
    PropagateFont();
}

// Stops at a child with a font of its own, so everything below that child keeps its font as well.
void TControl::PropagateFont() {
    for (TControl* child : controls_) {
        if (!child->parentFont_) continue;
        child->font_ = font_;
        child->PropagateFont();
    }
}

void TControl::SetColor(TColor color) {
    color_ = color;
    if (QWidget* w = Widget()) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, ColorToQColor(color));
        w->setPalette(palette);
    }
}

// Judges by the flags of the control and its parents, not by what is on the screen, so it can be
// true before the window is shown.
bool TControl::CanFocus() const {
    const QWidget* w = Widget();
    if (!w || !visible_ || !enabled_ || w->focusPolicy() == Qt::NoFocus) return false;
    for (const TControl* p = parent_; p; p = p->parent_) {
        if (!p->visible_ || !p->enabled_) return false;
    }
    return true;
}

bool TControl::Focused() const {
    const QWidget* w = Widget();
    return w && w->hasFocus();
}

void TControl::SetFocus() {
    if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

void TControl::CollectTabChain(std::vector<TControl*>& chain) const {
    // Sorts a copy, because the order of controls_ decides how aligned controls share the space.
    // The stable sort keeps that order among equal tab orders.
    std::vector<TControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const TControl* a, const TControl* b) {
        return a->tabOrder_ < b->tabOrder_;
    });
    for (TControl* c : ordered) {
        if (c->tabStop_ && c->Widget() && c->Widget()->focusPolicy() != Qt::NoFocus) {
            chain.push_back(c);
        }
        // A control's children come right after it, before its next sibling.
        c->CollectTabChain(chain);
    }
}

void TControl::UpdateTabChain() {
    std::vector<TControl*> chain;
    CollectTabChain(chain);
    // QWidget::setTabOrder links one pair at a time, so the pairs must go from front to back.
    for (size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1]->Widget(), chain[i]->Widget());
    }
}
