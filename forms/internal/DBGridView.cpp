// The data-aware grid's widget: key, mouse and focus handling over the item model.
#include "forms/internal/DBGridView.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int kIndicatorWidth = 14;
constexpr int kEmptyColumnWidth = 64;

}  // namespace

DBGridView::DBGridView(QWidget* parent)
    : QTableView(parent),
      model_(this),
      delegate_(
          &model_, [this](const Exception& e) { Report(e); }, this) {
    setItemDelegate(&delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    // Sideways by pixels: by whole columns, reaching a wide column would push the ones before
    // it out of view.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setSectionsClickable(true);
    rows->setHighlightSections(false);
    rows->setFixedWidth(kIndicatorWidth);
    // Pressing the indicator makes that row current, in the column that is current.
    connect(rows, &QHeaderView::sectionPressed, this, [this](int row) {
        if (!model_.ShowsRecords() || row < 0 || row >= model_.rowCount()) return;
        setCurrentIndex(model_.index(row, std::max(0, currentIndex().column())));
    });
    QHeaderView* titles = horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    titles->setMinimumSectionSize(4);
    connect(titles, &QHeaderView::sectionClicked, this, [this](int column) {
        if ((options_ & DBGridOption::kTitleClick) && model_.ShowsRecords() && OnTitleClick)
            OnTitleClick(column);
    });
    // Reopened once the report's box has closed and the key or click that was refused is over
    // (it would select its own cell after us); the cell is kept as a persistent index, which a
    // command that reads the result anew meanwhile makes invalid.
    connect(&delegate_, &DBGridDelegate::WriteRefused, this,
            [this](const QModelIndex& index, const QString& text) {
                reopen_ = {QPersistentModelIndex(index), text};
                QMetaObject::invokeMethod(this, &DBGridView::Reopen, Qt::QueuedConnection);
            });
    connect(qApp, &QApplication::focusChanged, this, &DBGridView::FocusChanged);

    // Row height first: the model may hold a million rows, and every row takes the default.
    ApplyMetrics();
    SetOptions(options_);
    setModel(&model_);
    ApplyColumnWidths();
}

DBGridView::~DBGridView() {
    if (DBGridSource* src = Source()) src->SetListener(nullptr);
}

void DBGridView::SetSource(DBGridSource* source) {
    if (DBGridSource* old = Source()) old->SetListener(nullptr);
    syncing_ = true;
    model_.SetSource(source);
    syncing_ = false;
    if (source) source->SetListener(this);
    ApplyColumnWidths();
    SyncCurrent();
}

void DBGridView::SetOptions(DBGridOptions options) {
    options_ = options;
    horizontalHeader()->setVisible(options & DBGridOption::kTitles);
    verticalHeader()->setVisible(options & DBGridOption::kIndicator);
    horizontalHeader()->setSectionResizeMode(
        (options & DBGridOption::kColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    setShowGrid(options & (DBGridOption::kColLines | DBGridOption::kRowLines));
    setTabKeyNavigation(options & DBGridOption::kTabs);
    horizontalHeader()->setSectionsClickable(options & DBGridOption::kTitleClick);
    // Hot tracking: the title under the mouse is drawn raised (the header follows hover events
    // on its viewport).
    const bool hot = options & DBGridOption::kTitleHotTrack;
    horizontalHeader()->setAttribute(Qt::WA_Hover, hot);
    horizontalHeader()->viewport()->setAttribute(Qt::WA_Hover, hot);
    setEditTriggers((options & DBGridOption::kEditing)
                        ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked)
                        : QAbstractItemView::NoEditTriggers);
}

QFont DBGridView::TitleFont() const { return horizontalHeader()->font(); }

void DBGridView::SetTitleFont(const QFont& font) {
    title_font_set_ = true;
    horizontalHeader()->setFont(font);
    ApplyColumnWidths();
}

void DBGridView::ApplyMetrics() {
    const int h = fontMetrics().height() + 3;
    QHeaderView* rows = verticalHeader();
    rows->setMinimumSectionSize(std::min(h, rows->minimumSectionSize()));
    rows->setDefaultSectionSize(h);
    if (!title_font_set_) horizontalHeader()->setFont(font());
}

void DBGridView::ApplyColumnWidths() {
    QHeaderView* titles = horizontalHeader();
    const auto& cols = model_.Columns();
    if (cols.empty()) {
        if (titles->count() > 0) titles->resizeSection(0, kEmptyColumnWidth);
        return;
    }
    const QFontMetrics cell = fontMetrics();
    const QFontMetrics title(titles->font());
    const int digit = std::max(1, cell.horizontalAdvance(QLatin1Char('0')));
    DBGridSource* src = Source();
    const bool sample = src && model_.rowCount() > 0;
    for (int i = 0; i < static_cast<int>(cols.size()) && i < titles->count(); ++i) {
        const auto& c = cols[static_cast<size_t>(i)];
        int w = std::max(std::min(c.display_width, 64) * digit, title.horizontalAdvance(c.name));
        // A placeholder (memo, binary) is as wide as it is, whatever the field's width.
        if (c.blob && sample) w = std::max(w, cell.horizontalAdvance(src->DisplayText(0, i)));
        titles->resizeSection(i, w + 6);
    }
}

void DBGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    QTableView::scrollTo(index, hint);  // the rows as usual
    if (hint == EnsureVisible && index.isValid())
        bar->setValue(OffsetShowing(index.column(), before));
}

int DBGridView::OffsetShowing(int column, int offset) const {
    const QHeaderView* titles = horizontalHeader();
    const int left = titles->sectionPosition(column);
    const int width = titles->sectionSize(column);
    const int view = viewport()->width();
    if (left < offset) return left;                    // cut off at the left: show its start
    if (left + width <= offset + view) return offset;  // wholly in view
    // Enough to type into: a third of the view, at least eight digits, at most the whole cell.
    const int digit = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
    const int enough = std::min(width, std::max(view / 3, 8 * digit));
    if (offset + view - left >= enough) return offset;
    return std::min(left, left + enough - view);
}

void DBGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ApplyMetrics();
        ApplyColumnWidths();
    }
}

void DBGridView::Report(const Exception& e) {
    if (on_error_ && !dynamic_cast<const EAbort*>(&e)) on_error_(e);
}

bool DBGridView::Try(const std::function<void()>& op) {
    try {
        op();
        return true;
    } catch (const Exception& e) {
        Report(e);
    } catch (const std::exception& e) {
        // Nothing may escape into the event loop; the report names what the library said.
        Report(Exception(QString::fromUtf8(e.what())));
    }
    return false;
}

void DBGridView::SourceChanged(DBGridSource::Change change) {
    if (change == DBGridSource::Change::kUpdateData) {
        // A text the field refused stops the post; the user has been told already.
        if (!CommitEditor()) throw EAbort();
        return;
    }
    const bool reset =
        change == DBGridSource::Change::kActive || model_.ShowsRecords() != model_.Active();
    syncing_ = true;
    model_.Refresh(change);
    syncing_ = false;
    if (reset) ApplyColumnWidths();
    // An editor writes into the record being edited; with none (the edit was posted, cancelled
    // or given up by a command) its text has nowhere to go, and it closes unwritten.
    if (QWidget* editor = indexWidget(currentIndex());
        editor && (!model_.ShowsRecords() || Source()->GetState() == DBGridSource::State::kBrowse))
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    SyncCurrent();
}

void DBGridView::SourceDestroyed() {
    syncing_ = true;
    model_.SetSource(nullptr);
    syncing_ = false;
    ApplyColumnWidths();
}

void DBGridView::SyncCurrent() {
    if (!model_.ShowsRecords()) return;
    const int row = Source()->CurrentRow();
    if (row < 0 || row >= model_.rowCount()) return;
    const int column = std::max(0, currentIndex().column());
    const QModelIndex target = model_.index(row, std::min(column, model_.columnCount() - 1));
    // The highlight too: a key or click that was turned back selects its own cell after the
    // current cell has been put back.
    if (target == currentIndex() && selectionModel()->selectedIndexes() == QModelIndexList{target})
        return;
    syncing_ = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void DBGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base commits an open editor to its field before the record changes (a key press
    // may have done so already, taking the focus from the editor).
    QTableView::currentChanged(current, previous);
    if (syncing_ || !model_.ShowsRecords() || !current.isValid()) return;
    if (reopen_.cell.isValid()) {
        // The text of this key or click was refused: the record stays, and the cell goes back
        // to it (the editor reopens there with the text).
        SyncCurrent();
        return;
    }
    DBGridSource* src = Source();
    if (current.row() == src->CurrentRow()) return;
    if (!TryPosting([&] { src->MoveTo(current.row()); })) SyncCurrent();
}

bool DBGridView::TryPosting(const std::function<void()>& op) {
    if (Try(op)) return true;
    // Queued, and only after the report's box has closed: a mouse press selects the clicked
    // cell after its current-cell change has come back here, and would undo a change made now.
    QMetaObject::invokeMethod(this, &DBGridView::BackToRefusedRecord, Qt::QueuedConnection);
    return false;
}

void DBGridView::BackToRefusedRecord() {
    if (!model_.ShowsRecords()) return;
    DBGridSource* src = Source();
    const int row = src->CurrentRow();
    const int column = src->RefusedColumn();
    if (src->GetState() == DBGridSource::State::kBrowse || row < 0 || row >= model_.rowCount() ||
        column < 0 || column >= model_.columnCount()) {
        SyncCurrent();
        return;
    }
    // The refused field's cell, with the value that was refused, for the user to correct.
    const QModelIndex cell = model_.index(row, column);
    if (QWidget* editor = indexWidget(currentIndex()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    syncing_ = true;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    QTableView::edit(cell, QAbstractItemView::AllEditTriggers, nullptr);
}

bool DBGridView::CommitEditor() {
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        if (refused_editor_ == editor) return false;
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return true;
}

void DBGridView::commitData(QWidget* editor) {
    const unsigned refusals = delegate_.Refusals();
    QTableView::commitData(editor);
    refused_editor_ = delegate_.Refusals() != refusals ? editor : nullptr;
}

void DBGridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (editor == composing_) {
        composing_ = nullptr;
        editor->setFocusProxy(nullptr);
    }
    // A refused text keeps the user in its cell: Tab does not move on to the next one (which
    // may be on the next row, and would take the record along).
    if (editor == refused_editor_ && (hint == QAbstractItemDelegate::EditNextItem ||
                                      hint == QAbstractItemDelegate::EditPreviousItem))
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    // Esc in the editor gives the cell its value back; with nothing else changed, the record's
    // edit ends as well.
    DBGridSource* src = Source();
    if (hint == QAbstractItemDelegate::RevertModelCache && model_.ShowsRecords() &&
        src->GetState() != DBGridSource::State::kBrowse && !src->Modified())
        Try([&] { src->Cancel(); });
}

void DBGridView::Reopen() {
    const RefusedText refused = std::exchange(reopen_, {});
    if (!model_.ShowsRecords()) return;
    DBGridSource* src = Source();
    const QModelIndex index = refused.cell;
    if (!index.isValid() || src->GetState() == DBGridSource::State::kBrowse ||
        index.row() != src->CurrentRow()) {
        SyncCurrent();
        return;
    }
    syncing_ = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    if (!QTableView::edit(index, QAbstractItemView::AllEditTriggers, nullptr)) return;
    if (auto* line =
            qobject_cast<QLineEdit*>(indexWidget(index) ? indexWidget(index) : focusWidget())) {
        line->setText(refused.text);
        line->setModified(true);
        line->selectAll();  // as any editor opens, for the user to type over
    }
}

void DBGridView::keyPressEvent(QKeyEvent* event) {
    DBGridSource* src = Source();
    if (!model_.ShowsRecords()) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool can_change = (options_ & DBGridOption::kEditing) && src->CanModify();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
        case Qt::Key_Insert:
            if (mods == Qt::NoModifier && can_change) {
                if (CommitEditor()) TryPosting([&] { src->Insert(); });
                return;
            }
            break;
        case Qt::Key_Delete:
            if (mods == Qt::ControlModifier) {
                if (can_change && src->RowCount() > 0) ConfirmDelete();
                return;
            }
            break;
        case Qt::Key_Escape:
            if (src->GetState() != DBGridSource::State::kBrowse) {
                Try([&] { src->Cancel(); });
                return;
            }
            break;
        case Qt::Key_Down:
            if (mods == Qt::NoModifier && can_change &&
                (model_.rowCount() == 0 || currentIndex().row() == model_.rowCount() - 1)) {
                Appending();
                return;
            }
            break;
        default:
            break;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex DBGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Tab past the last cell of the last row starts a new record, as moving down past it does,
    // instead of wrapping round to the first row.
    const QModelIndex at = currentIndex();
    if (action == MoveNext && model_.ShowsRecords() && at.isValid() &&
        at.row() == model_.rowCount() - 1 && at.column() == model_.columnCount() - 1 &&
        (options_ & DBGridOption::kEditing) && Source()->CanModify()) {
        Appending();
        const int row = Source()->CurrentRow();
        return row >= 0 && row < model_.rowCount() ? model_.index(row, 0) : at;
    }
    return QTableView::moveCursor(action, modifiers);
}

void DBGridView::inputMethodEvent(QInputMethodEvent* event) {
    // Text from an input method (Japanese) opens the editor like a typed key and goes into it,
    // replacing the cell's text. A composition that opens it stays with the grid until it is
    // committed: moving the focus to the editor would end it, and the input method would lose
    // what it holds (the first key's pending kana).
    const bool commit = !event->commitString().isEmpty();
    const bool preedit = !event->preeditString().isEmpty();
    QWidget* editor = indexWidget(currentIndex());
    if (editor && editor == composing_) {
        QApplication::sendEvent(editor, event);
        if (commit || !preedit) EndComposition(editor, commit);
        return;
    }
    if (!editor && (commit || preedit) && (editTriggers() & AnyKeyPressed)) {
        delegate_.KeepFocusOn(commit ? nullptr : this);
        const bool opened = edit(currentIndex(), AnyKeyPressed, nullptr);
        delegate_.KeepFocusOn(nullptr);
        if (opened && (editor = indexWidget(currentIndex()))) {
            if (editor->focusProxy() == this) composing_ = editor;
            if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
            QApplication::sendEvent(editor, event);
            return;
        }
    }
    QTableView::inputMethodEvent(event);
}

void DBGridView::EndComposition(QWidget* editor, bool committed) {
    composing_ = nullptr;
    editor->setFocusProxy(nullptr);
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !committed) {
        line->setText(currentIndex().data(Qt::EditRole).toString());
        line->setModified(false);
        line->selectAll();
    }
    editor->setFocus();
}

QVariant DBGridView::inputMethodQuery(Qt::InputMethodQuery query) const {
    QWidget* editor = indexWidget(currentIndex());
    if (!editor || editor != composing_) return QTableView::inputMethodQuery(query);
    QVariant answer = editor->inputMethodQuery(query);
    const QPoint offset = editor->mapTo(this, QPoint());
    if (answer.typeId() == QMetaType::QRect) return answer.toRect().translated(offset);
    if (answer.typeId() == QMetaType::QRectF) return answer.toRectF().translated(offset);
    return answer;
}

void DBGridView::Appending() {
    DBGridSource* src = Source();
    // Already on a new record that nothing was typed into: stay on it.
    if (src->GetState() == DBGridSource::State::kInsert && !src->Modified()) return;
    if (CommitEditor()) TryPosting([&] { src->Append(); });
}

void DBGridView::ConfirmDelete() {
    DBGridSource* src = Source();
    if (options_ & DBGridOption::kConfirmDelete) {
        const QString question = QStringLiteral("レコードを削除しますか？");
        bool ok = false;
        if (confirm_) {
            ok = confirm_(question);
        } else {
            QMessageBox box(QMessageBox::Question, QStringLiteral("確認"), question,
                            QMessageBox::Ok | QMessageBox::Cancel, this);
            box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
            box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
            box.setDefaultButton(QMessageBox::Ok);
            ok = box.exec() == QMessageBox::Ok;
        }
        if (!ok) return;
    }
    // What the editor holds goes with the record.
    if (QWidget* editor = indexWidget(currentIndex()))
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    Try([&] { src->Delete(); });
}

bool DBGridView::Owns(const QWidget* w) const {
    for (; w; w = w->parentWidget())
        if (w == this) return true;
    return false;
}

void DBGridView::FocusChanged(QWidget* old, QWidget* now) {
    // Only a move to another control of the same window leaves the grid; a box opened over the
    // window (the delete question, an error) does not.
    if (!Owns(old) || !now || Owns(now) || now->window() != window()) return;
    if (!(options_ & DBGridOption::kCancelOnExit) || !model_.ShowsRecords()) return;
    DBGridSource* src = Source();
    if (src->GetState() == DBGridSource::State::kInsert && !src->Modified())
        Try([&] { src->Cancel(); });
}
