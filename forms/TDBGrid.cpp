// The data-aware grid component.
#include "forms/TDBGrid.h"

TDBGrid::TDBGrid(TComponent* AOwner) : TComponent(AOwner), view_(new DBGridView) {
    view_->OnTitleClick = [this](int) {
        if (OnTitleClick) OnTitleClick(this);
    };
}

TDBGrid::~TDBGrid() {
    // The widget goes with the component, also when a window still parents it.
    delete view_.data();
}

void TDBGrid::SetDataSource(TDataSource* source) {
    if (source == data_source_) return;
    data_source_ = source;
    if (view_) view_->SetSource(source);
}

DBGridOptions TDBGrid::Options() const {
    return view_ ? view_->Options() : DBGridView::kDefaultOptions;
}

void TDBGrid::SetOptions(DBGridOptions options) {
    if (view_) view_->SetOptions(options);
}

QFont TDBGrid::TitleFont() const { return view_ ? view_->TitleFont() : QFont(); }

void TDBGrid::SetTitleFont(const QFont& font) {
    if (view_) view_->SetTitleFont(font);
}

void TDBGrid::SetErrorHandler(std::function<void(const Exception&)> handler) {
    if (view_) view_->SetErrorHandler(std::move(handler));
}

void TDBGrid::Notification(TComponent* AComponent) {
    TComponent::Notification(AComponent);
    // The data source told the widget itself when it went; only the reference is left to drop.
    if (AComponent == data_source_) data_source_ = nullptr;
}
