// The data source between a dataset and the grid.
#include "forms/TDataSource.h"

#include "db/EDatabaseError.h"
#include "db/TField.h"

// Stands between a dataset and its listener, the grid. The grid's calls go down to the dataset,
// and Tell informs the listener when the dataset or the enabled flag changes. State() governs both
// directions: while it is dsInactive, the simple queries answer with 0, -1, false or blank text,
// whereas ColumnAt and the calls that move or change records go through Open() and throw. Rows
// count from zero here, record numbers in the dataset from one.
TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner), link_(this) {}

TDataSource::~TDataSource() {
    if (Listener* l = listener_) {
        // Cleared before the call, so that nothing done in SourceDestroyed can reach the listener
        // through this source again.
        listener_ = nullptr;
        l->SourceDestroyed();
    }
    link_.SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == data_set_) return;
    data_set_ = dataSet;
    // The link must change before the listener is told, because State() reads the dataset from the
    // link.
    link_.SetDataSet(dataSet);
    Tell(Change::kActive);
}

void TDataSource::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    // For the listener, disabling the source looks the same as losing an active dataset.
    Tell(Change::kActive);
}

void TDataSource::Notification(TComponent* AComponent) {
    TComponent::Notification(AComponent);
    // The dataset has let go of the link already; the grid still has to empty.
    if (AComponent == data_set_) SetDataSet(nullptr);
}

void TDataSource::Tell(Change change) {
    if (listener_) listener_->SourceChanged(change);
}

TDataSetState TDataSource::State() const {
    // Asks the link and not data_set_: a dataset being destroyed leaves the link first, so the
    // state is already inactive while data_set_ still holds the old pointer.
    const TDataSet* ds = link_.DataSet();
    return enabled_ && ds ? ds->State() : dsInactive;
}

DBGridSource::State TDataSource::GetState() const {
    switch (State()) {
        case dsBrowse:
            return DBGridSource::State::kBrowse;
        case dsEdit:
            return DBGridSource::State::kEdit;
        case dsInsert:
            return DBGridSource::State::kInsert;
        default:
            return DBGridSource::State::kInactive;
    }
}

TDataSet& TDataSource::Open() const {
    TDataSet* ds = DataSet();
    if (!ds || State() == dsInactive) {
        // A source without a name appears in the message under a general term.
        const QString name = Name.isEmpty() ? QStringLiteral("データ ソース") : Name;
        throw EDatabaseError(QStringLiteral("%1: データセットが開かれていません").arg(name));
    }
    return *ds;
}

int TDataSource::ColumnCount() const { return State() == dsInactive ? 0 : DataSet()->FieldCount(); }

DBGridSource::Column TDataSource::ColumnAt(int column) const {
    const TField* f = Open().Fields(column);
    Column c;
    c.name = f->FieldName();
    c.display_width = f->DisplayWidth();
    // Only wide-string fields pass on their size as a length; others give 0.
    c.max_length = f->DataType() == ftWideString ? f->Size() : 0;
    c.read_only = f->ReadOnly();
    c.blob = f->IsBlob();
    c.right_align = f->Alignment() == taRightJustify;
    return c;
}

int TDataSource::RowCount() const { return State() == dsInactive ? 0 : DataSet()->ViewRowCount(); }

int TDataSource::CurrentRow() const {
    return State() == dsInactive ? -1 : DataSet()->ViewCurrentRow();
}

QString TDataSource::DisplayText(int row, int column) const {
    if (State() == dsInactive) return QString();
    return DataSet()->ViewDisplayText(row, column);
}

QString TDataSource::EditText(int row, int column) const {
    // Painting may ask for a cell the dataset no longer has; that cell is blank.
    const TDataSet* ds = DataSet();
    // The state is tested first, since ds may be null while the source is inactive.
    if (State() == dsInactive || column < 0 || column >= ds->FieldCount()) return QString();
    return ds->Fields(column)->TextOf(ds->ViewValue(row, column), false);
}

bool TDataSource::CanModify() const { return State() != dsInactive && DataSet()->CanModify(); }

bool TDataSource::Modified() const { return State() != dsInactive && DataSet()->Modified(); }

void TDataSource::MoveTo(int row) {
    TDataSet& ds = Open();
    // Both values are read before CheckBrowseMode, which ends the insert and changes the rows.
    const bool dropping = ds.State() == dsInsert && !ds.Modified();
    const int from = ds.ViewCurrentRow();
    ds.CheckBrowseMode();
    // A new record dropped above the target no longer takes a row.
    const int target = dropping && row > from ? row - 1 : row;
    // A target outside the records is ignored, and the dataset stays where CheckBrowseMode left
    // it.
    if (target >= 0 && target < ds.RecordCount()) ds.SetRecNo(target + 1);
}

void TDataSource::Edit() { Open().Edit(); }
void TDataSource::Insert() { Open().Insert(); }
void TDataSource::Append() { Open().Append(); }
void TDataSource::Post() { Open().Post(); }
void TDataSource::Cancel() { Open().Cancel(); }
void TDataSource::Delete() { Open().Delete(); }

int TDataSource::RefusedColumn() const {
    return State() == dsInactive ? -1 : DataSet()->RefusedField();
}

void TDataSource::SetText(int column, const QString& text) {
    TField* field = Open().Fields(column);
    if (field->DataType() == ftWideString || field->IsBlob()) {
        field->SetText(text);
        return;
    }
    // A Japanese input method types digits, signs and separators in their full-width forms;
    // for numbers, dates and times they mean the ASCII ones.
    QString narrow = text;
    for (QChar& c : narrow) {
        const char16_t u = c.unicode();
        // Full-width forms lie 0xFEE0 above their ASCII partners: U+FF11 becomes 0x31, the digit
        // 1. The ideographic space U+3000 is outside that range and is replaced separately.
        if (u >= 0xFF01 && u <= 0xFF5E) c = QChar(static_cast<char16_t>(u - 0xFEE0));
        if (u == 0x3000) c = QChar(u' ');
    }
    field->SetText(narrow);
}
