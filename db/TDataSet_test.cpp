// The dataset's state machine, navigation, edit buffer, data-link notifications and the
// DisableControls count, over a small in-test dataset whose "table" is a vector that checks the
// original values of every change the way the provider's row-change interface does.
#include "db/TDataSet.h"

#include <gtest/gtest.h>

#include <map>

#include "db/EDatabaseError.h"
#include "db/TDataLink.h"

namespace {

using jet::Value;
using provider::Row;

// Drives a dataset through opening, moving, editing, inserting, deleting and closing against an
// in-memory map that plays the table. Opening copies the map's rows into a RecordStore, and posts
// and deletes go back to the map, with updates and deletes first comparing the original values.
// Because the dataset works on its own copy, a test can change the map behind its back and provoke
// a conflict. The fixture opens three rows before each test, and a recording link turns
// notifications into strings so that their order can be compared.
class TableDataSet : public TDataSet {
  public:
    TableDataSet() : TDataSet(nullptr) {
        columns_ = {{u"番号", provider::DataType::kInt32},
                    {u"食品名", provider::DataType::kText, 20},
                    {u"ID", provider::DataType::kInt32}};
        // A read-only kInt32 column is what makes CreateForColumn pick TAutoIncField, and the flag
        // makes SetData refuse writes to it.
        columns_[2].read_only = true;
    }
    // Keyed by bookmark, so OpenCursor delivers rows in the order they were added.
    std::map<provider::Bookmark, Row> table;
    // Shared by Add and WriteInsert and only ever raised, so the bookmark of a deleted row is not
    // handed out again.
    provider::Bookmark next_bm = 1;
    bool writable = true;
    // Counts attempts, not successes: it is raised before Check, so a conflicting post counts too.
    int writes = 0;

    void Add(int n, const std::u16string& name) {
        table[next_bm] = {Value::Int(n), Value::Text(name),
                          Value::Int(static_cast<int64_t>(next_bm))};
        ++next_bm;
    }

  protected:
    void OpenCursor(std::vector<provider::ColumnInfo>& columns, RecordStore& rows) override {
        columns = columns_;
        rows = RecordStore(3);
        for (const auto& [bm, r] : table) rows.Append(r, bm);
    }
    void CloseCursor() override {}
    bool CursorCanModify() const override { return writable; }
    provider::Bookmark WriteInsert(const Row& values, Row& stored) override {
        ++writes;
        stored = values;
        // Overwrites whatever the ID column held, as a table does with an autoincrement column.
        // The result travels back through stored: after three fixture rows the first insert gets 4
        // and the second 5, which the insert test reads back.
        stored[2] = Value::Int(static_cast<int64_t>(next_bm));
        table[next_bm] = stored;
        return next_bm++;
    }
    provider::Bookmark WriteUpdate(provider::Bookmark bm, const Row& original,
                                   const Row& values) override {
        ++writes;
        // Must run before the assignment, or a conflicting update would already have replaced the
        // other change.
        Check(bm, original);
        table[bm] = values;
        return bm;
    }
    void WriteDelete(provider::Bookmark bm, const Row& original) override {
        ++writes;
        Check(bm, original);
        table.erase(bm);
    }

  private:
    // A row that has vanished and a row whose values differ from the original raise the same
    // error.
    void Check(provider::Bookmark bm, const Row& original) {
        auto it = table.find(bm);
        if (it == table.end() || it->second != original)
            throw EDatabaseError(QStringLiteral("conflict"));
    }
    std::vector<provider::ColumnInfo> columns_;
};

// Records what a link hears.
class Recorder : public TDataLink {
  public:
    std::vector<std::string> heard;

  protected:
    void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
    void LayoutChanged() override { heard.push_back("layout"); }
    void DataSetChanged() override { heard.push_back("dataset"); }
    void DataSetScrolled(int d) override { heard.push_back("scroll " + std::to_string(d)); }
    // A null field is recorded as "*", which keeps it apart from a change to one named field.
    void RecordChanged(TField* f) override {
        heard.push_back("record " + (f ? f->FieldName().toStdString() : std::string("*")));
    }
    // Records the state as its number; in the expected list 2 follows Edit and 1 follows Post.
    void EditingChanged() override {
        heard.push_back("editing " + std::to_string(static_cast<int>(DataSet()->State())));
    }
};

// Joins the second column of the view rows, so an unposted new record would appear here although
// the table does not hold it.
QString Names(const TDataSet& ds) {
    QString out;
    for (int r = 0; r < ds.ViewRowCount(); ++r) out += ds.ViewDisplayText(r, 1) + u'|';
    return out;
}

struct Fixture : ::testing::Test {
    TableDataSet ds;
    void SetUp() override {
        ds.Add(1, u"米");
        ds.Add(2, u"麦");
        ds.Add(3, u"豆");
        // Opened last, because OpenCursor copies the rows and later additions to the map would not
        // show.
        ds.Open();
    }
};

using TDataSetTest = Fixture;

TEST_F(TDataSetTest, OpenMakesFieldsInColumnOrderAndNavigates) {
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.Fields(0)->FieldName(), QStringLiteral("番号"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("食品名"))->ClassName(),
              QStringLiteral("TWideStringField"));
    EXPECT_EQ(ds.Fields(2)->ClassName(), QStringLiteral("TAutoIncField"));
    EXPECT_THROW(ds.FieldByName(QStringLiteral("無い")), EDatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);

    struct Step {
        int move;
        int moved, recno;
        bool bof, eof;
    };
    // The first entry checks the position right after opening. Each later one starts where the
    // previous ended: moving 5 from record 2 manages only 1 step, stops on record 3 and sets Eof;
    // -1 then clears Eof; -9 from record 2 manages -1 and sets Bof.
    const Step steps[] = {{0, 0, 1, true, false},
                          {1, 1, 2, false, false},
                          {5, 1, 3, false, true},
                          {-1, -1, 2, false, false},
                          {-9, -1, 1, true, false}};
    EXPECT_TRUE(ds.Bof());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.move);
        if (s.move) {
            EXPECT_EQ(ds.MoveBy(s.move), s.moved);
        }
        EXPECT_EQ(ds.RecNo(), s.recno);
        EXPECT_EQ(ds.Bof(), s.bof);
        EXPECT_EQ(ds.Eof(), s.eof);
    }
    // Record numbers start at 1, so 3 is the last fixture row; 0 is left for having no current
    // record, as after Close.
    ds.SetRecNo(3);
    EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("豆"));
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_THROW(ds.Next(), EDatabaseError);
}

TEST_F(TDataSetTest, EditPostsWithOriginalValuesAndAConflictKeepsTheEdit) {
    TField* name = ds.Fields(1);
    EXPECT_THROW(name->SetAsString(QStringLiteral("x")), EDatabaseError);  // not editing
    ds.Edit();
    EXPECT_THROW(ds.Fields(2)->SetAsInteger(9), EDatabaseError);  // read-only
    name->SetAsString(QStringLiteral("玄米"));
    EXPECT_EQ(ds.ViewDisplayText(0, 1), QStringLiteral("玄米"));  // the buffer shows
    ds.Post();
    EXPECT_EQ(ds.table[1][1], Value::Text(u"玄米"));
    EXPECT_EQ(ds.State(), dsBrowse);

    // Someone else changes row 2; our post of it fails, writes nothing, stays in edit.
    ds.Next();
    // Only the map changes; the dataset still holds the old name as its original value, so Check
    // finds a difference and Post throws.
    ds.table[2][1] = Value::Text(u"大麦");
    ds.Edit();
    name->SetAsString(QStringLiteral("小麦"));
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(name->AsString(), QStringLiteral("小麦"));
    EXPECT_EQ(ds.table[2][1], Value::Text(u"大麦"));
    ds.Cancel();
    EXPECT_EQ(name->AsString(), QStringLiteral("麦"));  // the cursor keeps what it read

    // An untouched edit is not written when moving on.
    const int writes = ds.writes;
    ds.Edit();
    ds.Next();
    EXPECT_EQ(ds.writes, writes);
}

TEST_F(TDataSetTest, InsertAppendAndDelete) {
    ds.Next();
    ds.Insert();  // before the current record
    // The view counts the unposted record (4 rows) while RecordCount still counts stored ones (3).
    // View rows start at 0, so row 1 is the place just before the old second record.
    EXPECT_EQ(ds.ViewRowCount(), 4);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.ViewCurrentRow(), 1);
    ds.Fields(0)->SetText(QStringLiteral("10"));
    ds.Fields(1)->SetText(QStringLiteral("粟"));
    ds.Next();  // moving away posts a modified new record
    EXPECT_EQ(Names(ds), QStringLiteral("米|粟|麦|豆|"));
    EXPECT_EQ(ds.table.size(), 4u);

    ds.Append();
    // Index 4 is the fifth view row, after the four stored records.
    EXPECT_EQ(ds.ViewCurrentRow(), 4);
    ds.First();  // an untouched new record is dropped
    EXPECT_EQ(ds.ViewRowCount(), 4);
    EXPECT_EQ(ds.table.size(), 4u);

    ds.Append();
    ds.Fields(1)->SetText(QStringLiteral("稗"));
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_EQ(ds.Fields(2)->AsInteger(), 5);  // the table's value comes back
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 4);
    // Deleting the last record leaves the one before it current.
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(ds.table.size(), 4u);

    ds.writable = false;
    EXPECT_FALSE(ds.CanModify());
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST_F(TDataSetTest, LinksHearEveryChangeUnlessControlsAreDisabled) {
    Recorder link;
    // The dataset is already open here, so attaching alone yields the first "active".
    link.SetDataSet(&ds);
    ds.Next();
    ds.Edit();
    ds.Fields(1)->SetText(QStringLiteral("x"));
    ds.Post();
    ds.Close();
    const std::vector<std::string> expected = {
        "active", "scroll 1", "editing 2", "record 食品名", "editing 1", "dataset", "inactive"};
    EXPECT_EQ(link.heard, expected);

    // Disabled: nothing is heard, however much happens; then one summary.
    struct Case {
        bool open_before, open_after;
        std::vector<std::string> summary;
    };
    // The summary compares open states before and after. Open at both ends still gives "layout",
    // since the result was closed and reopened between; closed at both ends gives nothing.
    const Case cases[] = {{true, true, {"layout"}},
                          {false, true, {"active"}},
                          {true, false, {"inactive"}},
                          {false, false, {}}};
    for (const Case& c : cases) {
        // Set up before the list is cleared, so the notifications it causes do not count.
        ds.SetActive(c.open_before);
        link.heard.clear();
        ds.DisableControls();
        // Disabled twice on purpose: the first EnableControls must stay silent, and only the one
        // that brings the count to zero sends the summary.
        ds.DisableControls();
        ds.Close();
        ds.Open();
        ds.Next();
        ds.SetActive(c.open_after);
        ds.EnableControls();
        EXPECT_TRUE(link.heard.empty());
        ds.EnableControls();
        EXPECT_EQ(link.heard, c.summary);
        ds.EnableControls();  // at zero already: nothing
        EXPECT_EQ(link.heard, c.summary);
        EXPECT_FALSE(ds.ControlsDisabled());
    }
}

// With no record to edit, Edit starts an insert instead, which adds one view row; Cancel takes it
// away again and leaves no current record.
TEST(TDataSetEmpty, EditOnAnEmptyDataSetInserts) {
    TableDataSet ds;
    ds.Open();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.ViewRowCount(), 1);
    ds.Cancel();
    EXPECT_EQ(ds.ViewRowCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
}

}  // namespace
