// The grid's item model.
#include "forms/internal/DBGridModel.h"

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

void DBGridModel::SetSource(DBGridSource* source) {
    source_ = source;
    Refresh(DBGridSource::Change::kActive);
}

bool DBGridModel::Active() const {
    return source_ && source_->GetState() != DBGridSource::State::kInactive;
}

void DBGridModel::Rebuild() {
    columns_.clear();
    rows_ = 0;
    marked_row_ = -1;
    active_ = Active();
    if (!active_) return;
    const int n = source_->ColumnCount();
    columns_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) columns_.push_back(source_->ColumnAt(i));
    rows_ = source_->RowCount();
    marked_row_ = source_->CurrentRow();
}

void DBGridModel::Refresh(DBGridSource::Change change) {
    using Change = DBGridSource::Change;
    if (change == Change::kActive || Active() != active_) {
        beginResetModel();
        Rebuild();
        endResetModel();
        return;
    }
    if (!active_) return;
    if (change == Change::kDataSet) {
        // Records have no identity of their own here: grow or shrink at the end, then redraw.
        const int now = source_->RowCount();
        if (now > rows_) {
            beginInsertRows(QModelIndex(), rows_, now - 1);
            rows_ = now;
            endInsertRows();
        } else if (now < rows_) {
            beginRemoveRows(QModelIndex(), now, rows_ - 1);
            rows_ = now;
            endRemoveRows();
        }
        if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    } else if (change == Change::kRecord) {
        const int row = source_->CurrentRow();
        if (row >= 0 && row < rows_) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    // The indicator moves with the current record and shows its state.
    const int old_mark = marked_row_;
    marked_row_ = source_->CurrentRow();
    if (old_mark >= 0 && old_mark < rows_) emit headerDataChanged(Qt::Vertical, old_mark, old_mark);
    if (marked_row_ >= 0 && marked_row_ < rows_)
        emit headerDataChanged(Qt::Vertical, marked_row_, marked_row_);
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return active_ ? rows_ : 1;
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return columns_.empty() ? 1 : static_cast<int>(columns_.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !active_ || index.column() >= static_cast<int>(columns_.size()))
        return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return source_->DisplayText(index.row(), index.column());
        case Qt::EditRole:
            return source_->EditText(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return columns_[static_cast<size_t>(index.column())].right_align
                       ? int(Qt::AlignRight | Qt::AlignVCenter)
                       : int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return QVariant();
    }
}

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(columns_.size())) return QString();
        return columns_[static_cast<size_t>(section)].name;
    }
    if (!active_ || section != marked_row_) return QString();
    switch (source_->GetState()) {
        case DBGridSource::State::kEdit:
            return QString(QChar(kEditMark));
        case DBGridSource::State::kInsert:
            return QString(QChar(kInsertMark));
        default:
            return QString(QChar(kCurrentMark));
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    if (!active_) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const auto& col = columns_[static_cast<size_t>(index.column())];
    if (source_->CanModify() && !col.read_only && !col.blob) f |= Qt::ItemIsEditable;
    return f;
}

bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    error_ = nullptr;
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    // The field's refusal (an exception of the data-access layer) must not unwind through the
    // view's code that called us; it is kept for the caller to report.
    try {
        source_->SetText(index.column(), value.toString());
    } catch (...) {
        error_ = std::current_exception();
        return false;
    }
    emit dataChanged(index, index);
    return true;
}
