// TDBGrid: the data-aware grid component. Shows the records of its data source's dataset, one
// column per field titled with the field name and one row per record, with the indicator column
// at the left, and lets the user edit, insert and delete records (deleting after a
// confirmation). With no open dataset it shows one blank column under an empty title and one
// blank row. Options default to editing, titles, indicator, column resize, column and row
// lines, tabs, confirm delete, cancel on exit, title click and title hot track.
#pragma once

#include <QFont>
#include <QPointer>
#include <functional>

#include "db/Component.h"
#include "db/Exception.h"
#include "forms/DBGridView.h"
#include "forms/TDataSource.h"

enum TDBGridOption {
    dgEditing = static_cast<unsigned>(DBGridOption::kEditing),
    dgTitles = static_cast<unsigned>(DBGridOption::kTitles),
    dgIndicator = static_cast<unsigned>(DBGridOption::kIndicator),
    dgColumnResize = static_cast<unsigned>(DBGridOption::kColumnResize),
    dgColLines = static_cast<unsigned>(DBGridOption::kColLines),
    dgRowLines = static_cast<unsigned>(DBGridOption::kRowLines),
    dgTabs = static_cast<unsigned>(DBGridOption::kTabs),
    dgConfirmDelete = static_cast<unsigned>(DBGridOption::kConfirmDelete),
    dgCancelOnExit = static_cast<unsigned>(DBGridOption::kCancelOnExit),
    dgTitleClick = static_cast<unsigned>(DBGridOption::kTitleClick),
    dgTitleHotTrack = static_cast<unsigned>(DBGridOption::kTitleHotTrack),
};

class TDBGrid : public TComponent {
  public:
    explicit TDBGrid(TComponent* AOwner);
    ~TDBGrid() override;
    QString ClassName() const override { return QStringLiteral("TDBGrid"); }

    TDataSource* DataSource() const { return data_source_; }
    void SetDataSource(TDataSource* source);

    DBGridOptions Options() const;
    void SetOptions(DBGridOptions options);
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);

    // Raised by a click on a column title, with the grid as the sender.
    TNotifyEvent OnTitleClick;

    // Where failures of the user's edits go (the application's error box).
    void SetErrorHandler(std::function<void(const Exception&)> handler);

    // The widget; the window that shows the grid parents it.
    DBGridView* Widget() const { return view_; }

  protected:
    void Notification(TComponent* AComponent) override;

  private:
    QPointer<DBGridView> view_;
    TDataSource* data_source_ = nullptr;
};
