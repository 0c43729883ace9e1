// TDataLink: an observer of one dataset (a data source, a grid). The dataset tells every attached
// link of each change of its open state, its fields, its records, its current position, its
// editing state and the values of the current record, unless its controls are disabled
// (TDataSet::DisableControls), in which case links hear nothing until the controls are enabled
// again and then one summary call.
//
// The fields of a dataset live while it is open; a link must not keep a TField pointer across
// ActiveChanged or LayoutChanged. While controls are disabled a link must not read the dataset.
#pragma once

class TDataSet;
class TField;

class TDataLink {
  public:
    TDataLink() = default;
    virtual ~TDataLink();  // detaches from the dataset
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSet* DataSet() const { return data_set_; }
    // Attaches to a dataset (null detaches); calls ActiveChanged when the open state differs.
    void SetDataSet(TDataSet* dataSet);
    // The dataset is attached and open.
    bool Active() const;

  protected:
    friend class TDataSet;
    // The dataset was opened or closed (fields made anew or gone).
    virtual void ActiveChanged() {}
    // The fields may differ: rebuild columns from the fields and redraw every row.
    virtual void LayoutChanged() {}
    // Records were added, removed or changed, or the current one was replaced: recount, redraw.
    virtual void DataSetChanged() {}
    // The current record moved by `distance` rows (within the view), nothing else changed.
    virtual void DataSetScrolled(int distance) { (void)distance; }
    // A value of the current record changed (field null: the whole record).
    virtual void RecordChanged(TField* field) { (void)field; }
    // The editing state changed (browse, edit, insert).
    virtual void EditingChanged() {}
    // Before a post: write any input the control still holds into the fields.
    virtual void UpdateData() {}

  private:
    TDataSet* data_set_ = nullptr;
};
