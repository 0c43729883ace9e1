// DBGridModel: the item model behind the data-aware grid. One column per field titled with the
// field name, one row per record, cells read from the source only when the view asks for them;
// the vertical header carries the indicator (current record, edit, insert). Without an open
// source it holds one blank column under an empty title and one blank row.
#pragma once

#include <QAbstractTableModel>
#include <exception>
#include <utility>
#include <vector>

#include "forms/internal/DBGridSource.h"

class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit DBGridModel(QObject* parent = nullptr);

    // Binds the model to a source (null: the empty state). Does not take ownership.
    void SetSource(DBGridSource* source);
    DBGridSource* Source() const { return source_; }
    // True when a source is bound and open.
    bool Active() const;
    // True when the model shows the source's records (it was open when last brought up to date).
    bool ShowsRecords() const { return active_; }
    const std::vector<DBGridSource::Column>& Columns() const { return columns_; }

    // Brings the model up to date after the source reported `change` (not kUpdateData).
    void Refresh(DBGridSource::Change change);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // EditRole: writes a typed text into the field of the record in edit or insert state, read
    // the way the cell shows values. False when the cell takes no text or the field refuses it;
    // a refusal is kept for TakeError.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Why the last setData refused its text (null when it did not), handed over once.
    std::exception_ptr TakeError() { return std::exchange(error_, nullptr); }

    // The indicator texts of the vertical header.
    static constexpr char16_t kCurrentMark = u'\u25B6';
    static constexpr char16_t kEditMark = u'I';
    static constexpr char16_t kInsertMark = u'*';

  private:
    void Rebuild();
    DBGridSource* source_ = nullptr;
    std::vector<DBGridSource::Column> columns_;
    bool active_ = false;  // open when last rebuilt
    int rows_ = 0;
    int marked_row_ = -1;  // the row whose indicator is drawn
    std::exception_ptr error_;
};
