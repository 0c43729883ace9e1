// The dataset's state machine, navigation, edit buffer, data-link notifications and the
// DisableControls count, over a query on a real Paradox table (番号 Long, 食品名 Alpha 20,
// ID AutoIncrement), with pxlib reading the file independently.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/EDatabaseError.h"
#include "db/EOleException.h"
#include "db/TADOQuery.h"
#include "db/TDataLink.h"
#include "tests/support/ParadoxFolder.h"

namespace {

using base::Value;
using jet::paradox::FieldType;
using Rows = std::vector<std::vector<std::string>>;

// A filled table starts with three rows whose ID is given as a blank Value(). The table numbers
// them itself as 1, 2 and 3, and the insert test counts on the next posted row getting 4.
struct Grains : ParadoxFolder {
    explicit Grains(bool filled = true)
        : ParadoxFolder(
              u"Grains",
              {{u"番号", FieldType::kLong, 4},
               {u"食品名", FieldType::kAlpha, 20},
               {u"ID", FieldType::kAutoIncrement, 4}},
              filled
                  ? std::vector<jet::paradox::Record>{{Value::Int(1), Value::Text(u"米"), Value()},
                                                      {Value::Int(2), Value::Text(u"麦"), Value()},
                                                      {Value::Int(3), Value::Text(u"豆"), Value()}}
                  : std::vector<jet::paradox::Record>{}) {}
};

// Opens SELECT * FROM Grains over a connection of the query's own.
void OpenAll(TADOQuery& q, const ParadoxFolder& f) {
    // Each query opened this way has a connection of its own, so two of them in one test behave
    // like two separate users of the same folder.
    q.SetConnectionString(f.text);
    // Add appends a line, so without the clear a second call on the same query would send two
    // statements as one text.
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("SELECT * FROM Grains "));
    q.Open();
}

// Records what a link hears.
class Recorder : public TDataLink {
  public:
    std::vector<std::string> heard;

  protected:
    void ActiveChanged() override { heard.push_back(Active() ? "active" : "inactive"); }
    void LayoutChanged() override { heard.push_back("layout"); }
    void DataSetChanged() override { heard.push_back("dataset"); }
    void DataSetScrolled(int d) override { heard.push_back("scroll " + std::to_string(d)); }
    // A null field is recorded as "*", since there is then no name to read.
    void RecordChanged(TField* f) override {
        heard.push_back("record " + (f ? f->FieldName().toStdString() : std::string("*")));
    }
    // The number is the state read while the notification runs, so the dataset must have changed
    // state before it tells its links: 2 is dsEdit and 1 is dsBrowse in the list expected below.
    void EditingChanged() override {
        heard.push_back("editing " + std::to_string(static_cast<int>(DataSet()->State())));
    }
};

// Joins column 1 of the rows in view order, with a bar after each name. It goes by ViewRowCount,
// not RecordCount, so a new record not yet posted would be included.
QString Names(const TDataSet& ds) {
    QString out;
    for (int r = 0; r < ds.ViewRowCount(); ++r) out += ds.ViewDisplayText(r, 1) + u'|';
    return out;
}

// Rows compare as text, so "10" and "11" come before "2". Both sides of a comparison have to pass
// through here; the order of rows in the file is then left out of the check.
Rows Sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(TDataSet, OpenMakesFieldsInColumnOrderAndNavigates) {
    Grains f;
    TADOQuery ds(nullptr);
    OpenAll(ds, f);
    ASSERT_EQ(ds.FieldCount(), 3);
    EXPECT_EQ(ds.Fields(0)->FieldName(), QStringLiteral("番号"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("食品名"))->ClassName(),
              QStringLiteral("TWideStringField"));
    EXPECT_EQ(ds.Fields(2)->ClassName(), QStringLiteral("TAutoIncField"));
    EXPECT_THROW(ds.FieldByName(QStringLiteral("無い")), EDatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);

    // A move of 0 checks the position without calling MoveBy; moved is the signed distance really
    // covered, which can be shorter than the one asked for.
    struct Step {
        int move;
        int moved, recno;
        bool bof, eof;
    };
    // The steps build on each other, so their order matters. From record 2 a move of 5 covers only
    // 1, stops at record 3 and sets Eof; from record 2 a move of -9 covers -1, stops at record 1
    // and sets Bof. Stepping back inside the rows clears the flag again.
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
    ds.SetRecNo(3);
    EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("豆"));
    // Closing drops the fields and puts the record number at 0, and navigation then raises instead
    // of quietly doing nothing.
    ds.Close();
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_THROW(ds.Next(), EDatabaseError);
}

TEST(TDataSet, EditPostsAndAFailedPostKeepsTheEdit) {
    Grains f;
    TADOQuery ds(nullptr);
    OpenAll(ds, f);
    // One field pointer serves the whole test because the dataset stays open; it reads whichever
    // record is current, or the edit buffer while editing.
    TField* name = ds.Fields(1);
    EXPECT_THROW(name->SetAsString(QStringLiteral("x")), EDatabaseError);  // not editing
    ds.Edit();
    EXPECT_THROW(ds.Fields(2)->SetAsInteger(9), EDatabaseError);  // read-only
    name->SetAsString(QStringLiteral("玄米"));
    EXPECT_EQ(ds.ViewDisplayText(0, 1), QStringLiteral("玄米"));  // the buffer shows
    ds.Post();
    EXPECT_EQ(f.File()[0][1], "玄米");
    EXPECT_EQ(ds.State(), dsBrowse);

    // A value the table refuses: the post fails, writes nothing, and keeps the user's text.
    ds.Next();
    ds.Edit();
    // One character more than the 20 the column holds. The assignment accepts it, and the refusal
    // comes from the provider at Post, hence EOleException.
    const QString tooLong(21, u'x');
    name->SetAsString(tooLong);
    EXPECT_THROW(ds.Post(), EOleException);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(name->AsString(), tooLong);
    EXPECT_EQ(f.File()[1][1], "麦");
    ds.Cancel();
    EXPECT_EQ(name->AsString(), QStringLiteral("麦"));

    // An untouched edit writes nothing when left: a change made meanwhile by another query
    // would otherwise make it fail.
    TADOQuery other(nullptr);
    // Opened after the first post, this query fetches current rows, so its own post succeeds. From
    // then on ds holds a stale row 2: 麦 in its cursor, 大麦 in the file.
    OpenAll(other, f);
    other.Next();
    other.Edit();
    other.Fields(1)->SetText(QStringLiteral("大麦"));
    other.Post();
    ds.Edit();
    EXPECT_NO_THROW(ds.Next());
    EXPECT_EQ(f.File()[1][1], "大麦");
}

TEST(TDataSet, InsertAppendAndDelete) {
    Grains f;
    TADOQuery ds(nullptr);
    OpenAll(ds, f);
    ds.Next();
    ds.Insert();  // before the current record
    // The unposted record takes a place in the view but is not yet a record, so the view has 4
    // rows while RecordCount stays 3. It sits at view index 1, pushing 麦 to index 2.
    EXPECT_EQ(ds.ViewRowCount(), 4);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.ViewCurrentRow(), 1);
    ds.Fields(0)->SetText(QStringLiteral("10"));
    ds.Fields(1)->SetText(QStringLiteral("粟"));
    ds.Next();  // moving away posts a modified new record
    EXPECT_EQ(Names(ds), QStringLiteral("米|粟|麦|豆|"));
    EXPECT_EQ(f.File().size(), 4u);

    ds.Append();
    // View rows count from 0, so the appended record after four rows is at index 4; RecNo counts
    // from 1 and gives 5 for the same place below.
    EXPECT_EQ(ds.ViewCurrentRow(), 4);
    ds.First();  // an untouched new record is dropped
    EXPECT_EQ(ds.ViewRowCount(), 4);
    EXPECT_EQ(f.File().size(), 4u);

    ds.Append();
    ds.Fields(0)->SetAsInteger(11);  // pxlib cannot read a blank Long
    ds.Fields(1)->SetText(QStringLiteral("稗"));
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 5);
    // The fixture used 1 to 3 and 粟 took 4. The append dropped above never reached the table, so
    // it used up no number.
    EXPECT_EQ(ds.Fields(2)->AsInteger(), 5);  // the table's autoincrement value comes back
    ds.First();
    // Deleting 米 moves the following record up into its place, so the record number remains 1
    // while the count falls from 5 to 4.
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.RecNo(), 1);
    const Rows expected = {
        {"10", "粟", "4"}, {"2", "麦", "2"}, {"3", "豆", "3"}, {"11", "稗", "5"}};
    EXPECT_EQ(Sorted(f.File()), Sorted(expected));

    TADOQuery ro(nullptr);
    // The lock type is set before the open, and the result then refuses both editing and deleting.
    ro.SetLockType(ltReadOnly);
    OpenAll(ro, f);
    EXPECT_FALSE(ro.CanModify());
    EXPECT_THROW(ro.Edit(), EDatabaseError);
    EXPECT_THROW(ro.Delete(), EDatabaseError);
}

TEST(TDataSet, LinksHearEveryChangeUnlessControlsAreDisabled) {
    Grains f;
    TADOQuery ds(nullptr);
    OpenAll(ds, f);
    Recorder link;
    // The dataset is already open when the link is attached, so attaching alone produces the first
    // "active".
    link.SetDataSet(&ds);
    ds.Next();
    ds.Edit();
    ds.Fields(1)->SetText(QStringLiteral("x"));
    ds.Post();
    ds.Close();
    // Post is heard twice, as the state returning to browse and then as changed data, whereas
    // Next, Edit, SetText and Close are heard once each.
    const std::vector<std::string> expected = {
        "active", "scroll 1", "editing 2", "record 食品名", "editing 1", "dataset", "inactive"};
    EXPECT_EQ(link.heard, expected);

    // Disabled: nothing is heard, however much happens; then one summary.
    struct Case {
        bool open_before, open_after;
        std::vector<std::string> summary;
    };
    // The summary depends on whether the dataset was open before and after, not on the steps
    // between. Open at both ends still gives "layout", because the close and reopen rebuilt the
    // fields; closed at both ends gives nothing.
    const Case cases[] = {{true, true, {"layout"}},
                          {false, true, {"active"}},
                          {true, false, {"inactive"}},
                          {false, false, {}}};
    for (const Case& c : cases) {
        // This may itself notify the link, so the list is cleared after it and not before.
        ds.SetActive(c.open_before);
        link.heard.clear();
        ds.DisableControls();
        // The calls are counted: two disables need two enables, and the first of those must stay
        // silent.
        ds.DisableControls();
        ds.Close();
        ds.Open();
        ds.Next();
        ds.SetActive(c.open_after);
        ds.EnableControls();
        EXPECT_TRUE(link.heard.empty());
        ds.EnableControls();
        EXPECT_EQ(link.heard, c.summary);
        // The count must not drop below zero. At -1, the next case's two disables would reach only
        // 1, and its first enable would already send the summary.
        ds.EnableControls();  // at zero already: nothing
        EXPECT_EQ(link.heard, c.summary);
        EXPECT_FALSE(ds.ControlsDisabled());
    }
}

TEST(TDataSet, EditOnAnEmptyResultInserts) {
    Grains f(false);
    TADOQuery ds(nullptr);
    OpenAll(ds, f);
    EXPECT_TRUE(ds.IsEmpty());
    // With no rows the cursor is at both ends at once.
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    // There is no record to edit, so the call starts a new one, which shows as a single view row
    // until Cancel removes it.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.ViewRowCount(), 1);
    ds.Cancel();
    EXPECT_EQ(ds.ViewRowCount(), 0);
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(f.File().empty());
}

}  // namespace

// A text that is no value of its field is refused with what the field takes, so that the user
// knows what to type (the grid reopens the editor with the text).
TEST(TField, RefusedTextSaysWhatTheFieldTakes) {
    ParadoxFolder f(u"Kinds",
                    {{u"番号", FieldType::kLong, 4},
                     {u"量", FieldType::kNumber, 8},
                     {u"済", FieldType::kLogical, 1},
                     {u"日", FieldType::kDate, 4},
                     {u"時", FieldType::kTime, 4},
                     {u"日時", FieldType::kTimestamp, 8}},
                    {{Value::Int(1), Value(), Value(), Value(), Value(), Value()}});
    TADOQuery ds(nullptr);
    ds.SetConnectionString(f.text);
    ds.SQL().Add(QStringLiteral("SELECT * FROM Kinds"));
    ds.Open();
    ds.Edit();
    const struct {
        int field;
        const char* expected;
    } cases[] = {
        {0, "「12a」は列「番号」の有効な値ではありません: 整数が必要です"},
        {1, "「12a」は列「量」の有効な値ではありません: 数値が必要です"},
        {2, "「12a」は列「済」の有効な値ではありません: True または False の値が必要です"},
        {3, "「12a」は列「日」の有効な値ではありません: yyyy/mm/dd の形の日付が必要です"},
        {4, "「12a」は列「時」の有効な値ではありません: hh:mm:ss の形の時刻が必要です"},
        {5,
         "「12a」は列「日時」の有効な値ではありません: yyyy/mm/dd hh:mm:ss の形の日時が必要です"},
    };
    for (const auto& c : cases) {
        try {
            ds.Fields(c.field)->SetAsString(QStringLiteral("12a"));
            ADD_FAILURE() << "field " << c.field << " took 12a";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message().toStdString(), c.expected);
        }
    }
    ds.Cancel();
}
