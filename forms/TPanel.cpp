// Panels: background, bevels and caption.
#include "forms/TPanel.h"

#include <QPainter>

namespace {

// Draws one bevel a pixel wide and shrinks r by that pixel on each side, so the next bevel nests
// inside it. bvSpace draws nothing but still takes the pixel; bvNone leaves r alone. A 185 x 41
// panel with one raised bevel keeps 183 x 39.
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, const QPalette& palette) {
    if (cut == bvNone) return;
    if (cut != bvSpace) {
        const QColor light = palette.color(QPalette::Light);
        const QColor dark = palette.color(QPalette::Dark);
        const QColor topLeft = cut == bvRaised ? light : dark;
        const QColor bottomRight = cut == bvRaised ? dark : light;
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, so this colour wins the two corners that both pairs of lines share.
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    r.adjust(1, 1, -1, -1);
}

}  // namespace

// The widget of a panel: it paints the bevels and the caption over the background.
class PanelWidget : public QWidget {
  public:
    explicit PanelWidget(TPanel* panel) : panel_(panel) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!panel_) return;
        QPainter p(this);
        QRect r = rect();
        DrawBevel(p, r, panel_->bevelOuter_, palette());
        DrawBevel(p, r, panel_->bevelInner_, palette());
        // By now r is what the bevels left, so the caption is centred inside them.
        if (!panel_->caption_.isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r, Qt::AlignCenter, panel_->caption_);
        }
    }

  private:
    TPanel* panel_;  // the panel that owns this widget
};

// PanelWidget is built before the panel's own fields, so its constructor may only store the
// pointer.
TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, std::make_unique<PanelWidget>(this)) {
    QWidget* w = Widget();
    w->setAutoFillBackground(true);
    w->setFocusPolicy(Qt::NoFocus);
    SetColor(clBtnFace);
    SetBounds(0, 0, 185, 41);
}

void TPanel::SetBevelOuter(TBevelCut cut) {
    bevelOuter_ = cut;
    // update() only schedules a repaint, so several changes in a row are painted once.
    if (QWidget* w = Widget()) w->update();
}

void TPanel::SetBevelInner(TBevelCut cut) {
    bevelInner_ = cut;
    if (QWidget* w = Widget()) w->update();
}

void TPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    if (QWidget* w = Widget()) w->update();
}
