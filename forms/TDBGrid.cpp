// The data-aware grid control.
#include "forms/TDBGrid.h"

#include "forms/TApplication.h"

// Connects the grid view to the application and to the component tree. Errors, questions and title
// clicks of the view go up to the application found through the owner chain, while source, options
// and title font go down to the view.
TDBGrid::TDBGrid(TComponent* AOwner) : TControl(AOwner, std::make_unique<DBGridView>()) {
    DBGridView* view = View();
    view->setFocusPolicy(Qt::StrongFocus);
    SetTabStop(true);
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
    view->SetErrorHandler([this](const Exception& e) {
        // Called while the failure is being handled, as the application's report expects.
        if (TApplication* app = TApplication::Of(this)) {
            app->HandleException(this);
        } else {
            (void)e;
        }
    });
    view->SetConfirmer([this](const QString& question) {
        TApplication* app = TApplication::Of(this);
        // With no application to ask, the question counts as confirmed.
        if (!app) return true;
        return app->MessageBox(question, QStringLiteral("確認"), MB_OKCANCEL | MB_ICONQUESTION) ==
               IDOK;
    });
    // The column number is dropped; the handler gets only the grid as sender.
    view->OnTitleClick = [this](int) {
        if (OnTitleClick) TApplication::Dispatch(this, [this] { OnTitleClick(this); });
    };
}

void TDBGrid::SetDataSource(TDataSource* source) {
    if (source == data_source_) return;
    data_source_ = source;
    if (DBGridView* view = View()) view->SetSource(source);
}

DBGridOptions TDBGrid::Options() const {
    DBGridView* view = View();
    // Once the widget is gone, the defaults are reported.
    return view ? view->Options() : DBGridView::kDefaultOptions;
}

void TDBGrid::SetOptions(DBGridOptions options) {
    if (DBGridView* view = View()) view->SetOptions(options);
}

void TDBGrid::SetTitleFont(const TFont& font) {
    title_font_ = font;
    if (DBGridView* view = View()) view->SetTitleFont(font.ToQFont());
}

void TDBGrid::Notification(TComponent* AComponent) {
    TControl::Notification(AComponent);
    // The data source has told the widget itself when it went; only the reference is left.
    if (AComponent == data_source_) data_source_ = nullptr;
}
