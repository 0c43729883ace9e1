// TDBGrid: the data-aware grid control. Shows the records of its data source's dataset, one
// column per field titled with the field name and one row per record, with the indicator column
// at the left, and lets the user edit, insert and delete records (deleting after a
// confirmation). With no open dataset it shows one blank column under an empty title and one
// blank row. Options default to editing, titles, indicator, column resize, column and row
// lines, tabs, confirm delete, cancel on exit, title click and title hot track. A failure of
// the user's edit goes to the application's error box, and the edit stays as it was.
#pragma once

#include "db/Component.h"
#include "forms/TControl.h"
#include "forms/TDataSource.h"
#include "forms/TFont.h"
#include "forms/internal/DBGridView.h"

inline constexpr DBGridOption dgEditing = DBGridOption::kEditing;
inline constexpr DBGridOption dgTitles = DBGridOption::kTitles;
inline constexpr DBGridOption dgIndicator = DBGridOption::kIndicator;
inline constexpr DBGridOption dgColumnResize = DBGridOption::kColumnResize;
inline constexpr DBGridOption dgColLines = DBGridOption::kColLines;
inline constexpr DBGridOption dgRowLines = DBGridOption::kRowLines;
inline constexpr DBGridOption dgTabs = DBGridOption::kTabs;
inline constexpr DBGridOption dgConfirmDelete = DBGridOption::kConfirmDelete;
inline constexpr DBGridOption dgCancelOnExit = DBGridOption::kCancelOnExit;
inline constexpr DBGridOption dgTitleClick = DBGridOption::kTitleClick;
inline constexpr DBGridOption dgTitleHotTrack = DBGridOption::kTitleHotTrack;

class TDBGrid : public TControl {
  public:
    explicit TDBGrid(TComponent* AOwner);
    QString ClassName() const override { return QStringLiteral("TDBGrid"); }

    TDataSource* DataSource() const { return data_source_; }
    void SetDataSource(TDataSource* source);

    DBGridOptions Options() const;
    void SetOptions(DBGridOptions options);
    // The font of the column titles; until set they take the grid's font.
    const TFont& TitleFont() const { return title_font_; }
    void SetTitleFont(const TFont& font);

    // Raised by a click on a column title, with the grid as the sender.
    TNotifyEvent OnTitleClick;

    // The grid's widget.
    DBGridView* View() const { return static_cast<DBGridView*>(Widget()); }

  protected:
    void Notification(TComponent* AComponent) override;

  private:
    TDataSource* data_source_ = nullptr;
    TFont title_font_;
};
