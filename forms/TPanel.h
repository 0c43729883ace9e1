// TPanel: a container control with an optional bevel and a centred caption. Flat (no bevel) when
// both bevels are bvNone; it never takes the focus itself.
#pragma once

#include <QString>
#include <cstdint>

#include "forms/TControl.h"

enum TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TControl {
  public:
    explicit TPanel(TComponent* AOwner);
    QString ClassName() const override { return QStringLiteral("TPanel"); }

    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut cut);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut cut);
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);

  private:
    friend class PanelWidget;
    TBevelCut bevelOuter_ = bvRaised;
    TBevelCut bevelInner_ = bvNone;
    QString caption_;
};
