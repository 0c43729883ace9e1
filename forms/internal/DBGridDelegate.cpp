// The grid's in-place editor.
#include "forms/internal/DBGridDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

DBGridDelegate::DBGridDelegate(DBGridModel* model, ErrorHandler on_error, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), on_error_(std::move(on_error)) {}

QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex& index) const {
    DBGridSource* src = model_->Source();
    if (!src || !model_->Active() || !(model_->flags(index) & Qt::ItemIsEditable)) return nullptr;
    if (src->GetState() == DBGridSource::State::kBrowse) {
        if (!src->AutoEdit()) return nullptr;
        try {
            src->Edit();
        } catch (const Exception& e) {
            on_error_(e);
            return nullptr;
        } catch (const std::exception& e) {
            on_error_(Exception(QString::fromUtf8(e.what())));
            return nullptr;
        }
    }
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (keep_focus_on_) edit->setFocusProxy(keep_focus_on_);
    const auto& col = model_->Columns()[static_cast<size_t>(index.column())];
    if (col.max_length > 0) edit->setMaxLength(col.max_length);
    // The text stands where the cell shows it (numbers at the right).
    edit->setAlignment(col.right_align ? Qt::AlignRight | Qt::AlignVCenter
                                       : Qt::AlignLeft | Qt::AlignVCenter);
    return edit;
}

void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = static_cast<QLineEdit*>(editor);
    // A key that opened the editor has already typed into it: keep what it typed.
    if (edit->isModified()) return;
    edit->setText(index.data(Qt::EditRole).toString());
}

void DBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
    auto* edit = static_cast<QLineEdit*>(editor);
    if (!model_->Active()) return;
    const QString text = edit->text();
    if (text == index.data(Qt::EditRole).toString())
        return;  // nothing typed: the field keeps its value
    if (model->setData(index, text, Qt::EditRole)) return;
    const std::exception_ptr refusal = model_->TakeError();
    if (!refusal) return;  // the cell takes no text now
    ++refusals_;
    // Reported while it is being handled, as the application's error box expects.
    try {
        std::rethrow_exception(refusal);
    } catch (const Exception& e) {
        on_error_(e);
    } catch (const std::exception& e) {
        on_error_(Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        on_error_(Exception(QStringLiteral("値を書き込めませんでした")));
    }
    emit WriteRefused(index, text);
}

void DBGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    const QWidget* viewport = editor->parentWidget();
    if (!viewport) return;
    const QRect shown = editor->geometry().intersected(viewport->rect());
    if (!shown.isEmpty()) editor->setGeometry(shown);
}

bool DBGridDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // Closing the window (or destroying it) takes the focus from the editor too; what it
        // holds is given up with the unposted edit, unwritten and unreported.
        // (A window being hidden is marked hidden before it gives up the focus.)
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && (editor->window()->isHidden() || !editor->window()->isVisible()))
            return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool grid_key = (key->key() == Qt::Key_Insert && mods == Qt::NoModifier) ||
                              (key->key() == Qt::Key_Delete && mods == Qt::ControlModifier);
        auto* editor = qobject_cast<QWidget*>(object);
        // The editor sits in the view's viewport.
        QWidget* view =
            editor && editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr;
        if (grid_key && view) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QApplication::sendEvent(view, &copy);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
