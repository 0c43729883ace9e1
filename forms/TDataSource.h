// TDataSource: binds a dataset to the data-aware controls. (First version: holds the binding and
// its two flags; the grid's own data source replaces it.)
#pragma once

#include "db/Component.h"
#include "db/TDataSet.h"

class TDataSource : public TComponent {
  public:
    explicit TDataSource(TComponent* AOwner) : TComponent(AOwner) {}
    QString ClassName() const override { return QStringLiteral("TDataSource"); }

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet) { dataSet_ = dataSet; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool on) { autoEdit_ = on; }

  protected:
    void Notification(TComponent* AComponent) override {
        if (AComponent == dataSet_) dataSet_ = nullptr;
    }

  private:
    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    bool autoEdit_ = true;
};
