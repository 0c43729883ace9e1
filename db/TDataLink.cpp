// Attaching a data link to a dataset.
#include "db/TDataLink.h"

#include "db/TDataSet.h"

// Keeps link and dataset registered with each other; detaching here stops the dataset from calling
// a destroyed link.
TDataLink::~TDataLink() {
    if (data_set_) data_set_->DetachLink(this);
}

void TDataLink::SetDataSet(TDataSet* dataSet) {
    if (dataSet == data_set_) return;
    // Taken before data_set_ changes; switching between two open datasets therefore calls no
    // ActiveChanged.
    const bool was = Active();
    if (data_set_) data_set_->DetachLink(this);
    data_set_ = dataSet;
    if (data_set_) data_set_->AttachLink(this);
    if (Active() != was) ActiveChanged();
}

bool TDataLink::Active() const { return data_set_ && data_set_->Active(); }
