// TDataSource: binds a dataset to data-aware controls. It passes on the dataset (DataSet) and
// every change of its open state, records, position and editing state to the grid bound to it,
// and carries out the grid's record operations on the dataset. With AutoEdit on (the default)
// typing into a cell puts the dataset into edit mode; with Enabled off the grid shows nothing.
#pragma once

#include <QString>

#include "db/Component.h"
#include "db/TDataLink.h"
#include "db/TDataSet.h"
#include "forms/internal/DBGridSource.h"

class TDataSource : public TComponent, public DBGridSource {
  public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;
    QString ClassName() const override { return QStringLiteral("TDataSource"); }

    TDataSet* DataSet() const { return data_set_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    void SetAutoEdit(bool value) { auto_edit_ = value; }
    // The dataset's state as the controls see it (inactive when disabled or unbound).
    TDataSetState State() const;

    // DBGridSource
    void SetListener(Listener* listener) override { listener_ = listener; }
    DBGridSource::State GetState() const override;
    int ColumnCount() const override;
    Column ColumnAt(int column) const override;
    int RowCount() const override;
    int CurrentRow() const override;
    QString DisplayText(int row, int column) const override;
    QString EditText(int row, int column) const override;
    bool CanModify() const override;
    bool AutoEdit() const override { return auto_edit_; }
    bool Modified() const override;
    void MoveTo(int row) override;
    void Edit() override;
    void Insert() override;
    void Append() override;
    void Post() override;
    void Cancel() override;
    int RefusedColumn() const override;
    void Delete() override;
    void SetText(int column, const QString& text) override;

  protected:
    void Notification(TComponent* AComponent) override;

  private:
    class Link : public TDataLink {
      public:
        explicit Link(TDataSource* owner) : owner_(owner) {}

      protected:
        void ActiveChanged() override { owner_->Tell(Change::kActive); }
        void LayoutChanged() override { owner_->Tell(Change::kActive); }
        void DataSetChanged() override { owner_->Tell(Change::kDataSet); }
        void DataSetScrolled(int) override { owner_->Tell(Change::kScrolled); }
        void RecordChanged(TField*) override { owner_->Tell(Change::kRecord); }
        void EditingChanged() override { owner_->Tell(Change::kState); }
        void UpdateData() override { owner_->Tell(Change::kUpdateData); }

      private:
        TDataSource* owner_;
    };
    void Tell(Change change);
    // The open dataset; throws EDatabaseError naming this data source when there is none.
    TDataSet& Open() const;

    Link link_;
    TDataSet* data_set_ = nullptr;
    Listener* listener_ = nullptr;
    bool enabled_ = true;
    bool auto_edit_ = true;
};
