// DBGridDelegate: the in-place editor of the data-aware grid. Opening it on a browsed record
// starts an edit of that record (when the source allows typing to do so); closing it hands the
// typed text to the model (setData), which writes it into the field. Failures go to the error
// handler given at construction.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

#include "db/Exception.h"
#include "forms/internal/DBGridModel.h"

class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using ErrorHandler = std::function<void(const Exception&)>;
    DBGridDelegate(DBGridModel* model, ErrorHandler on_error, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    // The editor covers the part of its cell that is in view, so its caret never leaves sight.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Insert and Ctrl+Delete typed in the editor are the grid's keys (new record, delete record).
    // The focus leaving the editor writes its text, except when its window closes.
    bool eventFilter(QObject* object, QEvent* event) override;

    // While set, an editor opened leaves the focus with `w` (its focus proxy until cleared).
    void KeepFocusOn(QWidget* w) { keep_focus_on_ = w; }

    // How many texts written back have been refused so far. A caller that writes an editor's
    // text compares the count before and after: a refusal is an event of that one write, never
    // a state that outlives it (the editor reopens with the text, and what the user does next
    // starts afresh).
    unsigned Refusals() const { return refusals_; }

  signals:
    // A typed text that the field refused, to be offered again in a new editor.
    void WriteRefused(const QModelIndex& index, const QString& text) const;

  private:
    DBGridModel* model_;
    ErrorHandler on_error_;
    mutable unsigned refusals_ = 0;
    QWidget* keep_focus_on_ = nullptr;
};
