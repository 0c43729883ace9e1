// The grid's widget driven through keys, clicks and focus changes on the offscreen platform,
// over an in-memory source that keeps the record rules of a client-side dataset.
#include "forms/DBGridView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "db/TDataSet.h"
#include "forms/TDataSource.h"

namespace {

using jet::Value;
using provider::ColumnInfo;
using provider::DataType;
using State = DBGridSource::State;

}  // namespace

namespace jet {
// Readable values in failure messages.
void PrintTo(const Value& v, std::ostream* os) {
    // Null is tested first, so a null prints as NULL whatever its type. Other non-text types print
    // both numeric members, which saves a case for each type.
    if (v.is_null())
        *os << "NULL";
    else if (v.type == ValueType::kText)
        *os << QString::fromStdU16String(v.text).toStdString();
    else
        *os << "type " << int(v.type) << " i " << v.i << " d " << v.d;
}
}  // namespace jet

namespace {

// A dataset whose "table" is a list of rows in memory, written through the dataset's own
// writers with the optimistic check a provider makes.
class ListDataSet : public TDataSet {
  public:
    using TDataSet::TDataSet;
    std::vector<ColumnInfo> columns;
    // A bookmark is an index into this list, so a row is emptied on deletion rather than erased:
    // erasing would shift the bookmarks of the rows after it. Tests also change rows here directly
    // to play another user.
    std::vector<provider::Row> table;  // by bookmark; an empty row is a deleted one
    bool read_only = false;
    // Counts the inserts, updates and deletes that went through. A refused write throws before it
    // gets here, so the count also shows that nothing was stored.
    int writes = 0;

  protected:
    void OpenCursor(std::vector<ColumnInfo>& cols, RecordStore& rows) override {
        cols = columns;
        rows = RecordStore(static_cast<int>(columns.size()));
        // Deleted rows are skipped but the rest keep their index as bookmark: after bookmark 1 is
        // deleted, the two remaining records carry 0 and 2.
        for (size_t bm = 0; bm < table.size(); ++bm)
            if (!table[bm].empty()) rows.Append(table[bm], bm);
    }
    void CloseCursor() override {}
    bool CursorCanModify() const override { return !read_only; }
    // Returns the finished row through `stored`, so that the number given by the table can reach
    // the grid. The number comes from the list's size before the row is added: with three rows the
    // new one gets 4 at bookmark 3. Emptied rows still count, so a number is not given twice.
    provider::Bookmark WriteInsert(const provider::Row& values, provider::Row& stored) override {
        stored = values;
        stored[0] = Value::Int(static_cast<std::int64_t>(table.size()) + 1);  // autoincrement
        table.push_back(stored);
        ++writes;
        return table.size() - 1;
    }
    // The check comes before the assignment, so a conflict leaves both the row and the write count
    // as they were.
    provider::Bookmark WriteUpdate(provider::Bookmark bm, const provider::Row& original,
                                   const provider::Row& values) override {
        Check(bm, original);
        table[bm] = values;
        ++writes;
        return bm;
    }
    void WriteDelete(provider::Bookmark bm, const provider::Row& original) override {
        Check(bm, original);
        table[bm].clear();
        ++writes;
    }

  private:
    // Compares the whole row with the values the dataset read earlier; one differing field is
    // enough to refuse the write. A row deleted meanwhile is empty and so differs as well.
    void Check(provider::Bookmark bm, const provider::Row& original) const {
        if (table[bm] != original)
            throw Exception(QStringLiteral("レコードは他のユーザーによって変更されています"));
    }
};

// QApplication keeps references to argc and argv for its whole life, hence the statics. The object
// is created on the first call and deliberately left alive until the process ends.
QApplication* App() {
    static int argc = 1;
    static char name[] = "forms_grid_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Clicks the button with `text` in the next modal box and records the box's message.
void AnswerNextBox(const QString& text, QString* message) {
    // Has to be started before the key that opens the box, because the box's exec() blocks the
    // test; the timer then fires inside the box's own event loop. It keeps polling until it finds
    // a message box with the wanted button, and `message` must stay valid until then.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, text, message] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *message = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) {
                // The timer is stopped before the click, so it cannot answer a later box. Its
                // deletion is deferred because this lambda, which it owns, is still running.
                timer->stop();
                timer->deleteLater();
                b->click();
                return;
            }
    });
    timer->start();
}

// Puts a grid and a second control in one window, over a three-row dataset. Input goes in through
// real widget events, and results are read in three places: the model (what the user sees), the
// dataset (the state of the record) and the table (what was written).
class DBGridViewTest : public ::testing::Test {
  protected:
    // The application must exist before the fixture is constructed, since `window` is a widget
    // member and is built ahead of SetUp.
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        // Tests address these columns by position: 0 is the number the table fills in, 1 the name,
        // 2 the memo and 3 an integer that may be null.
        data.columns = {{u"番号", DataType::kInt32, 0, 0, 0, false, true, false},
                        {u"食品名", DataType::kText, 20},
                        {u"メモ", DataType::kMemo},
                        {u"キロカロリ", DataType::kInt32}};
        data.table = {{Value::Int(1), Value::Text(u"りんご"), Value::Null(), Value::Int(54)},
                      {Value::Int(2), Value::Text(u"みかん"), Value::Text(u"甘い"), Value::Int(46)},
                      {Value::Int(3), Value::Text(u"ぶどう"), Value::Null(), Value::Null()}};
        source.SetDataSet(&data);
        window.resize(420, 320);
        grid = new DBGridView(&window);
        grid->resize(400, 300);
        other = new QLineEdit(&window);
        other->move(0, 305);
        // Without a handler the grid drops failures silently; here they are collected so that
        // tests can count them.
        grid->SetErrorHandler([this](const Exception& e) { errors.push_back(e.Message()); });
        window.show();
        // Focus and key handling need a window that is really shown, so the focus is set only
        // after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
        data.Open();
        grid->SetSource(&source);
    }
    QString Cell(int r, int c) { return grid->model()->index(r, c).data().toString(); }
    QString Mark(int r) {
        return grid->model()->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
    }
    // Reads the table and not the dataset, so text still in the edit buffer does not show. The row
    // must not be a deleted one, as an emptied row has no columns to index.
    QString Stored(size_t bm, int c) { return TextOf(data.table[bm][static_cast<size_t>(c)]); }
    // Anything but text gives an empty string, which is why the tests compare numbers as Value.
    static QString TextOf(const Value& v) {
        return v.type == jet::ValueType::kText ? QString::fromStdU16String(v.text) : QString();
    }
    // The click lands in the middle of the cell, in viewport coordinates, so the cell has to be in
    // view.
    void Click(int r, int c) {
        const QRect rect = grid->visualRect(grid->model()->index(r, c));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void Type(const QString& text) {
        // Committed as an input method does, to the grid (which opens its editor) or to the open
        // editor, since Japanese key clicks cannot be synthesised.
        QWidget* target = QApplication::focusWidget();
        // An open editor's text is selected first so that the new text replaces it; a closed cell
        // gets the same treatment from the grid's own input method handling.
        if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(target, &ev);
        // The focus is looked up again because the event may just have opened an editor. The text
        // stays in that editor, not yet written to the field, until a later key commits it.
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), text);
    }
    // Sends the key to whatever has the focus, which is the cell editor while one is open. Tests
    // that mean the grid itself call keyClick on it directly.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
    }

    std::vector<QString> errors;
    // Declared before `window` so that it is destroyed after it: the grid's destructor still
    // detaches itself from the source.
    TComponent owner{nullptr};
    ListDataSet& data = *new ListDataSet(&owner);
    TDataSource& source = *new TDataSource(&owner);
    QWidget window;
    DBGridView* grid = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DBGridViewTest, EmptyStateIsOneBlankColumnAndOneBlankRow) {
    // Covers both ways to be empty: no source at all, then a bound source whose dataset is closed.
    for (bool bound : {false, true}) {
        if (bound) {
            grid->SetSource(&source);
            data.Close();
        } else {
            grid->SetSource(nullptr);
        }
        QAbstractItemModel* m = grid->model();
        ASSERT_EQ(m->columnCount(), 1);
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        EXPECT_EQ(Cell(0, 0), QString());
        EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        // Keys that would insert, append or open an editor must do nothing here, since there is no
        // record to work on.
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_X);
        EXPECT_TRUE(errors.empty());
    }
    EXPECT_EQ(data.writes, 0);
}

TEST_F(DBGridViewTest, ShowsFieldsAsColumnsAndRecordsAsRows) {
    QAbstractItemModel* m = grid->model();
    ASSERT_EQ(m->columnCount(), 4);
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("食品名"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("みかん"));
    EXPECT_EQ(Cell(1, 3), QStringLiteral("46"));
    EXPECT_EQ(Cell(2, 3), QString());  // NULL
    // The memo cell shows the field's placeholder; the next check makes sure that this is not the
    // memo's content.
    EXPECT_EQ(Cell(1, 2), data.Fields(2)->TextOf(Value::Text(u"甘い"), true));
    EXPECT_NE(Cell(1, 2), QStringLiteral("甘い"));
    EXPECT_EQ(Mark(0), QString(QChar(DBGridModel::kCurrentMark)));
    EXPECT_EQ(Mark(1), QString());
    // The autoincrement number and the memo take no typing; the name does.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    // A cell that takes no typing still makes its row current. RecNo counts from 1, so row 2 is
    // record 3.
    Click(2, 0);
    EXPECT_EQ(data.RecNo(), 3);
    EXPECT_EQ(Mark(2), QString(QChar(DBGridModel::kCurrentMark)));
    EXPECT_EQ(Mark(0), QString());
    // Moving the dataset moves the grid.
    data.First();
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(DBGridViewTest, TypingEditsTheRowAndMovingAwayPostsIt) {
    Click(0, 1);
    QTest::keyClick(grid, Qt::Key_X);  // a printable key opens the editor and starts the edit
    EXPECT_EQ(data.State(), dsEdit);
    EXPECT_EQ(Mark(0), QString(QChar(DBGridModel::kEditMark)));
    // Replaces the "x" that opened the editor.
    Type(QStringLiteral("なし"));
    Key(Qt::Key_Tab);  // over the memo to the next cell of the same row: nothing posted yet
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 3));
    EXPECT_EQ(data.State(), dsEdit);
    EXPECT_EQ(data.writes, 0);
    Type(QStringLiteral("40"));
    // Leaving the row posts both changed fields in a single write.
    Key(Qt::Key_Down);
    QTRY_COMPARE(data.State(), dsBrowse);
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_EQ(data.writes, 1);
    EXPECT_EQ(Stored(0, 1), QStringLiteral("なし"));
    EXPECT_EQ(data.table[0][3], Value::Int(40));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("なし"));
}

TEST_F(DBGridViewTest, EscCancelsTheEdit) {
    Click(1, 1);
    Type(QStringLiteral("変更"));
    // Return writes the text to the field but does not post, so the record stays modified and the
    // next Esc reaches the grid instead of an editor.
    Key(Qt::Key_Return);
    QTRY_VERIFY(data.Modified());
    Key(Qt::Key_Escape);
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("みかん"));
    // Esc inside the editor, with nothing else changed, ends the edit too.
    Type(QStringLiteral("また"));
    // Takes the other path: the editor closes with its text discarded, the grid finds the record
    // unmodified and cancels the edit.
    Key(Qt::Key_Escape);
    EXPECT_EQ(data.State(), dsBrowse);
    // Moving to another row would post an edit that was still open, so zero writes shows that none
    // was.
    Click(0, 1);
    EXPECT_EQ(data.writes, 0);
    EXPECT_EQ(Stored(1, 1), QStringLiteral("みかん"));
}

TEST_F(DBGridViewTest, DownPastTheLastRowAppendsAndAnUntouchedRowIsDropped) {
    Click(2, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(data.State(), dsInsert);
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(Mark(3), QString(QChar(DBGridModel::kInsertMark)));
    // A second append is skipped while the new record is unmodified; otherwise each press would
    // add a row.
    QTest::keyClick(grid, Qt::Key_Down);  // still on the untouched new row
    EXPECT_EQ(grid->model()->rowCount(), 4);
    // The other control sits in the same window, which is what counts as leaving the grid.
    other->setFocus();  // leaving the grid drops it
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    Type(QStringLiteral("もも"));
    Key(Qt::Key_Up);
    QTRY_COMPARE(data.State(), dsBrowse);
    EXPECT_EQ(data.writes, 1);
    ASSERT_EQ(data.table.size(), 4u);
    EXPECT_EQ(Stored(3, 1), QStringLiteral("もも"));
    EXPECT_EQ(Cell(3, 0), QStringLiteral("4"));  // filled in by the table
    // Moving up from the new row 3 lands on row 2, which is record 3.
    EXPECT_EQ(data.RecNo(), 3);
}

TEST_F(DBGridViewTest, InsertStartsANewRowAtTheCurrentOne) {
    Click(1, 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(data.State(), dsInsert);
    // The new row takes position 1 and pushes the record that was there down to row 2.
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("みかん"));
    // Moving off it untouched drops it, and the row below is the one that was clicked.
    Click(2, 1);
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(data.RecNo(), 2);
    EXPECT_EQ(data.Fields(1)->AsString(), QStringLiteral("みかん"));

    QTest::keyClick(grid, Qt::Key_Insert);
    Type(QStringLiteral("なし"));
    Key(Qt::Key_Down);
    QTRY_COMPARE(data.State(), dsBrowse);
    EXPECT_EQ(data.writes, 1);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("なし"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("みかん"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("ぶどう"));
    EXPECT_EQ(data.RecNo(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
}

TEST_F(DBGridViewTest, CtrlDeleteAsksFirst) {
    Click(1, 1);
    // Cancel comes first, so the row count is checked while nothing has been written; OK then
    // deletes the same record.
    for (const char* answer : {"キャンセル", "OK"}) {
        QString asked;
        AnswerNextBox(QString::fromUtf8(answer), &asked);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(asked, QStringLiteral("レコードを削除しますか？"));
        if (data.writes == 0) {
            EXPECT_EQ(grid->model()->rowCount(), 3);
        }
    }
    EXPECT_EQ(data.writes, 1);
    EXPECT_TRUE(data.table[1].empty());
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("ぶどう"));
    // The record after the deleted one moves up and becomes current.
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // On a new record nothing was typed into, the deletion drops that record alone (the box
    // taking the focus does not drop it first and leave the deletion to the next record).
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(data.State(), dsInsert);
    QString asked;
    AnswerNextBox(QStringLiteral("OK"), &asked);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(data.writes, 1);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    // Bookmark 2 still holds the last record, because deleting bookmark 1 only emptied its slot.
    EXPECT_EQ(Stored(2, 1), QStringLiteral("ぶどう"));
}

TEST_F(DBGridViewTest, AConflictingPostIsReportedAndKeepsTheEdit) {
    Click(0, 1);
    Type(QStringLiteral("変更"));
    // The dataset still holds the values it read before, so the post's comparison fails.
    data.table[0][1] = Value::Text(u"他の人");  // changed behind the dataset's back
    Key(Qt::Key_Down);
    QTRY_COMPARE(errors.size(), size_t{1});
    EXPECT_TRUE(errors[0].contains(QStringLiteral("変更されています")));
    EXPECT_EQ(data.State(), dsEdit);
    EXPECT_EQ(data.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // The grid keeps the user's text while the table keeps the other user's, so neither is lost.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("変更"));
    EXPECT_EQ(Stored(0, 1), QStringLiteral("他の人"));
    EXPECT_EQ(data.writes, 0);
}

TEST_F(DBGridViewTest, ARefusedTextIsReportedAndOfferedAgain) {
    Click(0, 3);
    Type(QStringLiteral("十"));
    // The integer field refuses the text, so the move is undone and nothing is posted.
    Key(Qt::Key_Down);
    QTRY_COMPARE(errors.size(), size_t{1});
    EXPECT_TRUE(errors[0].contains(QStringLiteral("キロカロリ"))) << errors[0].toStdString();
    EXPECT_EQ(data.RecNo(), 1);
    // The editor is reopened through a queued call, so the test has to let the event loop run
    // before looking for it.
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("十"));
    Type(QStringLiteral("10"));
    Key(Qt::Key_Down);
    QTRY_COMPARE(data.State(), dsBrowse);
    EXPECT_EQ(data.table[0][3], Value::Int(10));
}

TEST_F(DBGridViewTest, AReadOnlyResultTakesNoChanges) {
    data.Close();
    data.read_only = true;
    data.Open();
    Click(0, 1);
    QTest::keyClick(grid, Qt::Key_X);
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    Click(2, 1);
    // Down on the last row would start a new record if the result took changes.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(data.State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    // Focus still on the grid itself means that no editor was opened.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(errors.empty());
}

TEST_F(DBGridViewTest, SuppressedUpdatesArriveOnceControlsAreEnabled) {
    data.DisableControls();
    data.Close();
    data.table.push_back({Value::Int(4), Value::Text(u"もも"), Value::Null(), Value::Null()});
    data.Open();
    // The dataset already has four records; the grid keeps showing the three it was last told
    // about.
    EXPECT_EQ(grid->model()->rowCount(), 3);  // told nothing yet
    data.EnableControls();
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(Cell(3, 1), QStringLiteral("もも"));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    data.DisableControls();
    data.Close();
    data.EnableControls();
    // A closed dataset brings back the single blank cell of the empty state.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->columnCount(), 1);
}

TEST_F(DBGridViewTest, AMillionRowsOpenAndScrollWithoutWaiting) {
    data.Close();
    // Every row is identical, number included, so only the bookmarks tell them apart.
    data.table.assign(1'000'000,
                      {Value::Int(7), Value::Text(u"大きい"), Value::Null(), Value::Int(1)});
    data.DisableControls();
    data.Open();
    // Timing starts after the dataset has loaded, so it covers the grid's refresh and painting
    // only.
    QElapsedTimer t;
    t.start();
    data.EnableControls();
    grid->repaint();
    const qint64 shown = t.elapsed();
    grid->scrollToBottom();
    grid->repaint();
    EXPECT_LT(shown, 500);
    // The same timer is still running, so this limit includes the time of the first display.
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(grid->model()->rowCount(), 1'000'000);
    EXPECT_EQ(Cell(999'999, 1), QStringLiteral("大きい"));
}

}  // namespace
