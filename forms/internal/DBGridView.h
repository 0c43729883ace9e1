// DBGridView: the widget of the data-aware grid. Shows a DBGridSource through DBGridModel and
// turns the user's keys, clicks and focus changes into the source's record operations: typing
// edits the current record, moving to another row posts it, Insert and moving down past the last
// row start a new record, Ctrl+Delete deletes after a confirmation, Esc cancels, and a new record
// left untouched is dropped when the grid loses the focus.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <functional>

#include "db/Exception.h"
#include "forms/internal/DBGridDelegate.h"
#include "forms/internal/DBGridModel.h"
#include "forms/internal/DBGridSource.h"

// The grid's options; the default set is every one of them.
enum class DBGridOption : unsigned {
    kEditing = 1u << 0,
    kTitles = 1u << 1,
    kIndicator = 1u << 2,
    kColumnResize = 1u << 3,
    kColLines = 1u << 4,
    kRowLines = 1u << 5,
    kTabs = 1u << 6,
    kConfirmDelete = 1u << 7,
    kCancelOnExit = 1u << 8,
    kTitleClick = 1u << 9,
    kTitleHotTrack = 1u << 10,
};
Q_DECLARE_FLAGS(DBGridOptions, DBGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(DBGridOptions)

class DBGridView : public QTableView, private DBGridSource::Listener {
    Q_OBJECT
  public:
    using ErrorHandler = std::function<void(const Exception&)>;
    static constexpr DBGridOptions kDefaultOptions = DBGridOptions::fromInt(0x7FF);

    explicit DBGridView(QWidget* parent = nullptr);
    ~DBGridView() override;

    // Binds the grid to a source (null: the empty state). Does not take ownership; the source
    // must outlive the binding.
    void SetSource(DBGridSource* source);
    DBGridSource* Source() const { return model_.Source(); }

    DBGridOptions Options() const { return options_; }
    void SetOptions(DBGridOptions options);

    // The font of the column titles; follows the grid's font until set.
    QFont TitleFont() const;
    void SetTitleFont(const QFont& font);

    // Where failures of the user's operations go (the application's error box). Until one is
    // set they are dropped, and the operation that failed is left undone.
    void SetErrorHandler(ErrorHandler handler) { on_error_ = std::move(handler); }

    // Asks the user to confirm a deletion; true for OK. Until one is set, a box of the grid's own.
    void SetConfirmer(std::function<bool(const QString& question)> confirm) {
        confirm_ = std::move(confirm);
    }

    // Raised by a click on a column title (with the column's index).
    std::function<void(int column)> OnTitleClick;

    DBGridModel& Model() { return model_; }

    // Bringing a cell into view (the current cell, a cell whose editor opens) scrolls sideways
    // only as far as it must: a cell cut off at the right edge stays where it is when enough of
    // it is in view to type into (its editor then spans the part in view), so that the columns
    // at the left, the key among them, stay in sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    // During the first composition the input method asks the editor, through the grid.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

  private:
    void SourceChanged(DBGridSource::Change change) override;
    void SourceDestroyed() override;
    void Report(const Exception& e);
    // Runs a record operation, reporting its failure; true when it succeeded.
    bool Try(const std::function<void()>& op);
    // Try for an operation that posts the record being edited first (moving to another row,
    // Insert, Append): when it fails, the grid goes back to that record, and to the cell of the
    // refused field with its editor open when the source names the field.
    bool TryPosting(const std::function<void()>& op);
    void BackToRefusedRecord();
    void SyncCurrent();
    void ApplyMetrics();
    void ApplyColumnWidths();
    // The horizontal scroll position that brings `column` far enough into view from `offset`.
    int OffsetShowing(int column, int offset) const;
    // Offers a refused text again in a new editor on its cell, while its record is still the
    // one being edited; else only brings the current cell back to the record.
    void Reopen();
    // The first composition is over (committed, or given up: the cell's value back, selected):
    // the editor takes the focus.
    void EndComposition(QWidget* editor, bool committed);
    void ConfirmDelete();
    void Appending();
    // Writes an open editor's text to its field and closes it; false when the field refused it.
    bool CommitEditor();
    void FocusChanged(QWidget* old, QWidget* now);
    bool Owns(const QWidget* w) const;

    DBGridModel model_;
    DBGridDelegate delegate_;
    DBGridOptions options_ = kDefaultOptions;
    ErrorHandler on_error_;
    std::function<bool(const QString&)> confirm_;
    bool title_font_set_ = false;
    bool syncing_ = false;              // the view follows the source; no record operation from it
    QPointer<QWidget> refused_editor_;  // the editor whose text was refused last
    // The editor that shows the first composition, while the focus stays with the grid.
    QPointer<QWidget> composing_;
    struct RefusedText {
        QPersistentModelIndex cell;
        QString text;
    } reopen_;  // waiting for Reopen
};
