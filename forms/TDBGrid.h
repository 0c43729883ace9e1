// TDBGrid: the data-aware grid control. (First version: the grid widget in its empty state, one
// blank column under an empty title and one blank row; the grid's own control replaces it.)
#pragma once

#include "forms/DBGridView.h"
#include "forms/TControl.h"
#include "forms/TDataSource.h"

class TDBGrid : public TControl {
  public:
    explicit TDBGrid(TComponent* AOwner) : TControl(AOwner, std::make_unique<DBGridView>()) {
        SetTabStop(true);
        SetColor(clWindow);
        SetBounds(0, 0, 320, 120);
    }
    QString ClassName() const override { return QStringLiteral("TDBGrid"); }

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source) { dataSource_ = source; }
    const TFont& TitleFont() const { return titleFont_; }
    void SetTitleFont(const TFont& font) {
        titleFont_ = font;
        if (auto* view = static_cast<DBGridView*>(Widget())) view->SetTitleFont(font.ToQFont());
    }

  protected:
    void Notification(TComponent* AComponent) override {
        if (AComponent == dataSource_) dataSource_ = nullptr;
    }

  private:
    TDataSource* dataSource_ = nullptr;
    TFont titleFont_;
};
