// The grid driven through keys, clicks and focus changes on the offscreen platform, over a query
// on a real Paradox table in a temporary folder; what reaches the file is read back with pxlib.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QInputMethod>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "base/testing/DenyingEnv.h"
#include "db/TADOQuery.h"
#include "forms/TDataSource.h"
#include "forms/testing/GridFixture.h"
#include "tests/support/GridTesting.h"
#include "tests/support/PxOracle.h"

namespace {

using base::Value;

class DBGridViewTest : public GridFixture {
  protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        MakeTable(dir.path(),
                  {{Value::Null(), Value::Text(u"りんご"), Value::Null(), Value::Int(54)},
                   {Value::Null(), Value::Text(u"みかん"), Value::Text(u"甘い"), Value::Int(46)},
                   {Value::Null(), Value::Text(u"ぶどう"), Value::Null(), Value::Null()}});
        Open();
        source.SetDataSet(&query);
        window.resize(420, 320);
        grid = new DBGridView(&window);
        grid->resize(400, 300);
        other = new QLineEdit(&window);
        other->move(0, 305);
        grid->SetErrorHandler([this](const Exception& e) { errors.push_back(e.Message()); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
        grid->SetSource(&source);
    }
    void Open(const char* mode = "ReadWrite") {
        query.Close();
        query.SetConnectionString(ConnectionText(dir.path(), mode));
        query.SQL().Clear();
        query.SQL().Add(QStringLiteral("SELECT * FROM ParaTest "));
        query.Open();
    }
    // The table as pxlib reads it: number, name and calories of every row.
    Rows File() {
        Rows rows;
        for (auto& r : ReadWithPxlib(dir.path() + "/ParaTest.DB")) {
            if (r[3] == "-2147483648") r[3] = "NULL";  // pxlib's reading of a blank Long
            rows.push_back({r[0], r[1], r[3]});
        }
        return rows;
    }
    // Commits text, after which an editor holds it.
    void Type(const QString& text) {
        ASSERT_NO_FATAL_FAILURE(Commit(text));
        auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->text(), text);
    }

    const Rows original_ = {{"1", "りんご", "54"}, {"2", "みかん", "46"}, {"3", "ぶどう", "NULL"}};
    QLineEdit* other = nullptr;
};

TEST_F(DBGridViewTest, EmptyStateIsOneBlankColumnAndOneBlankRow) {
    for (bool bound : {false, true}) {
        if (bound) {
            grid->SetSource(&source);
            query.Close();
        } else {
            grid->SetSource(nullptr);
        }
        QAbstractItemModel* m = grid->model();
        ASSERT_EQ(m->columnCount(), 1);
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        EXPECT_EQ(Cell(0, 0), QString());
        EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_X);
        EXPECT_TRUE(errors.empty());
    }
    EXPECT_EQ(File(), original_);
}

TEST_F(DBGridViewTest, AnEmptyTableShowsTitlesAndTakesAFirstRow) {
    TempDir empty;
    MakeTable(empty.path(), {});
    query.Close();
    query.SetConnectionString(ConnectionText(empty.path()));
    query.Open();
    ASSERT_EQ(grid->model()->columnCount(), 4);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(grid->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("キロカロリ"));
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(query.State(), dsInsert);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    grid->setCurrentIndex(grid->model()->index(0, 1));
    Type(QStringLiteral("なし"));
    Key(Qt::Key_Return);
    WAIT_FOR(query.Modified());
    other->setFocus();  // a new record with a value is kept, and stays unposted
    EXPECT_EQ(query.State(), dsInsert);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Up);    // nowhere to go: nothing happens
    QTest::keyClick(grid, Qt::Key_Down);  // past the last row: posted, and a new one begins
    EXPECT_EQ(grid->model()->rowCount(), 2);
    Rows file;
    for (auto& r : ReadWithPxlib(empty.path() + "/ParaTest.DB")) file.push_back({r[0], r[1]});
    EXPECT_EQ(file, (Rows{{"1", "なし"}}));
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
    EXPECT_EQ(Cell(1, 2), query.Fields(2)->TextOf(Value::Text(u"甘い"), true));
    EXPECT_NE(Cell(1, 2), QStringLiteral("甘い"));
    EXPECT_EQ(Mark(0), QString(QChar(DBGridModel::kCurrentMark)));
    EXPECT_EQ(Mark(1), QString());
    // The autoincrement number and the memo take no typing; the name does.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    Click(2, 0);
    EXPECT_EQ(query.RecNo(), 3);
    EXPECT_EQ(Mark(2), QString(QChar(DBGridModel::kCurrentMark)));
    EXPECT_EQ(Mark(0), QString());
    // Moving the dataset moves the grid; a click on the indicator moves the dataset.
    query.First();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    QHeaderView* indicator = grid->verticalHeader();
    QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                      QPoint(indicator->width() / 2, indicator->sectionViewportPosition(1) +
                                                         indicator->sectionSize(1) / 2));
    EXPECT_EQ(query.RecNo(), 2);
}

TEST_F(DBGridViewTest, TypingEditsTheRowAndMovingAwayPostsIt) {
    Click(0, 1);
    QTest::keyClick(grid, Qt::Key_X);  // a printable key opens the editor and starts the edit
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(Mark(0), QString(QChar(DBGridModel::kEditMark)));
    Type(QStringLiteral("なし"));
    Key(Qt::Key_Tab);  // over the memo to the next cell of the same row: nothing posted yet
    Key(Qt::Key_Tab);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 3));
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(File(), original_);
    Type(QStringLiteral("40"));
    Key(Qt::Key_Down);
    WAIT_FOR(query.State() == dsBrowse);
    EXPECT_EQ(query.RecNo(), 2);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("なし"));
    Rows want = original_;
    want[0] = {"1", "なし", "40"};
    EXPECT_EQ(File(), want);
}

// Japanese typed through an input method on a cell that is not being edited: the input method
// finds the grid taking its text; the first composition opens the editor and starts the edit as
// a key does, and is drawn in the editor on the cell while the focus stays with the grid (moving
// it would end the composition, and the input method would drop the kana it holds); the
// committed text replaces the cell's value and the editor takes the focus. A composition given
// up leaves the cell's value in the editor, as it opens.
TEST_F(DBGridViewTest, AnInputMethodStartsTheEditAndItsTextLandsInTheField) {
    const auto send = [](QInputMethodEvent&& e) {
        QApplication::sendEvent(QApplication::focusWidget(), &e);
    };
    const auto composing = [](const QString& text) { return QInputMethodEvent(text, {}); };
    const QModelIndex cell = grid->model()->index(1, 1);
    Click(1, 1);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(QInputMethod::queryFocusObject(Qt::ImEnabled, {}).toBool());

    send(composing(QStringLiteral("n")));
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the composition goes on where it began";
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(Mark(1), QString(QChar(DBGridModel::kEditMark)));
    EXPECT_TRUE(grid->visualRect(cell).contains(editor->geometry()));
    // The input method places its candidates at the editor's caret, on the cell (in the
    // grid's coordinates, the cell's are the viewport's).
    const QRect caret = QInputMethod::queryFocusObject(Qt::ImCursorRectangle, {})
                            .toRect()
                            .translated(-grid->viewport()->pos());
    EXPECT_TRUE(grid->visualRect(cell).intersects(caret)) << caret.x() << "," << caret.y();
    send(composing(QStringLiteral("に")));
    const QImage ni = editor->grab().toImage();
    send(composing(QStringLiteral("にほ")));
    EXPECT_NE(editor->grab().toImage(), ni) << "the composition is not drawn";
    EXPECT_EQ(editor->text(), QString());  // the value gives way, as to a typed key
    send(composing(QString()));            // given up
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("みかん"));
    EXPECT_EQ(editor->selectedText(), QStringLiteral("みかん"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(query.State(), dsBrowse);

    send(composing(QStringLiteral("にほん")));
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    send(std::move(commit));
    editor = qobject_cast<QLineEdit*>(grid->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    EXPECT_EQ(editor->text(), QStringLiteral("日本"));
    Key(Qt::Key_Down);
    WAIT_FOR(query.State() == dsBrowse);
    Rows want = original_;
    want[1][1] = "日本";
    EXPECT_EQ(File(), want);
}

TEST_F(DBGridViewTest, EscCancelsTheEdit) {
    Click(1, 1);
    Type(QStringLiteral("変更"));
    Key(Qt::Key_Return);
    WAIT_FOR(query.Modified());
    Key(Qt::Key_Escape);
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("みかん"));
    // Esc inside the editor, with nothing else changed, ends the edit too.
    Type(QStringLiteral("また"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(query.State(), dsBrowse);
    Click(0, 1);
    EXPECT_EQ(File(), original_);
}

TEST_F(DBGridViewTest, DownPastTheLastRowAppendsAndAnUntouchedRowIsDropped) {
    Click(2, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(query.State(), dsInsert);
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(Mark(3), QString(QChar(DBGridModel::kInsertMark)));
    QTest::keyClick(grid, Qt::Key_Down);  // still on the untouched new row
    EXPECT_EQ(grid->model()->rowCount(), 4);
    other->setFocus();  // leaving the grid drops it
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(File(), original_);

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    Type(QStringLiteral("もも"));
    Key(Qt::Key_Up);
    WAIT_FOR(query.State() == dsBrowse);
    EXPECT_EQ(Cell(3, 0), QStringLiteral("4"));  // filled in by the table
    EXPECT_EQ(query.RecNo(), 3);
    Rows want = original_;
    want.push_back({"4", "もも", "NULL"});
    EXPECT_EQ(File(), want);

    // Tab past the last cell of the last row does the same.
    grid->setCurrentIndex(grid->model()->index(3, 3));
    Type(QStringLiteral("250"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(query.State(), dsInsert);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(4, 0));
    want[3][2] = "250";
    EXPECT_EQ(File(), want);
}

TEST_F(DBGridViewTest, InsertStartsANewRowAtTheCurrentOne) {
    Click(1, 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(query.State(), dsInsert);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("みかん"));
    // Moving off it untouched drops it, and the row below is the one that was clicked.
    Click(2, 1);
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(query.RecNo(), 2);
    EXPECT_EQ(query.Fields(1)->AsString(), QStringLiteral("みかん"));

    QTest::keyClick(grid, Qt::Key_Insert);
    Type(QStringLiteral("なし"));
    Key(Qt::Key_Down);
    WAIT_FOR(query.State() == dsBrowse);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("なし"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("みかん"));
    EXPECT_EQ(Cell(3, 1), QStringLiteral("ぶどう"));
    EXPECT_EQ(query.RecNo(), 3);
    EXPECT_EQ(grid->currentIndex().row(), 2);
    Rows file = File();
    ASSERT_EQ(file.size(), 4u);
    EXPECT_EQ(file[3][1], "なし");  // an unkeyed table keeps new rows at its end

    // Insert typed in the cell editor posts what was typed and starts a new record there.
    Click(0, 1);
    Type(QStringLiteral("青りんご"));
    Key(Qt::Key_Insert);
    EXPECT_EQ(query.State(), dsInsert);
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("青りんご"));
    EXPECT_EQ(File()[0][1], "青りんご");
}

TEST_F(DBGridViewTest, CtrlDeleteAsksFirst) {
    Click(1, 1);
    QString asked;
    for (const char* answer : {"キャンセル", "OK"}) {
        AnswerNextBox(QString::fromUtf8(answer), &asked);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(asked, QStringLiteral("レコードを削除しますか？"));
        if (answer[0] != 'O') {
            EXPECT_EQ(File(), original_);
        }
    }
    EXPECT_EQ(File(), (Rows{original_[0], original_[2]}));
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("ぶどう"));
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // Typed while the cell editor is open, the keys are still the grid's.
    window.activateWindow();  // the boxes took it
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    Click(0, 1);
    Type(QStringLiteral("途中"));
    AnswerNextBox(QStringLiteral("OK"), &asked);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(File(), (Rows{original_[2]}));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("ぶどう"));
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);  // the editor went with it

    // On a new record nothing was typed into, the deletion drops that record alone (the box
    // taking the focus does not drop it first and leave the deletion to the next record).
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(query.State(), dsInsert);
    AnswerNextBox(QStringLiteral("OK"), &asked);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(File(), (Rows{original_[2]}));
}

TEST_F(DBGridViewTest, AConflictingPostIsReportedAndKeepsTheEdit) {
    Click(0, 1);
    Type(QStringLiteral("変更"));
    {
        // A second connection changes the same row in the file meanwhile.
        TADOQuery second(nullptr);
        second.SetConnectionString(ConnectionText(dir.path()));
        second.SQL().Add(QStringLiteral("SELECT * FROM ParaTest "));
        second.Open();
        second.Edit();
        second.Fields(1)->SetText(QStringLiteral("他の人"));
        second.Post();
    }
    Key(Qt::Key_Down);
    WAIT_FOR(errors.size() == size_t{1});
    EXPECT_FALSE(errors[0].isEmpty());
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("変更"));
    Rows want = original_;
    want[0][1] = "他の人";
    EXPECT_EQ(File(), want);
}

TEST_F(DBGridViewTest, AValueThatDoesNotFitIsReportedAndKeepsTheEdit) {
    Click(1, 1);
    // Eleven characters fit the editor of a 20-byte name, but take 22 bytes in the table.
    Type(QStringLiteral("あいうえおかきくけこさ"));
    Key(Qt::Key_Down);
    WAIT_FOR(errors.size() == size_t{1});
    EXPECT_TRUE(errors[0].contains(QStringLiteral("食品名"))) << errors[0].toStdString();
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("あいうえおかきくけこさ"));
    EXPECT_EQ(File(), original_);
    // Shortened, it goes in.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    Type(QStringLiteral("あいうえお"));
    Key(Qt::Key_Up);
    WAIT_FOR(query.State() == dsBrowse);
    EXPECT_EQ(File()[1][1], "あいうえお");
}

TEST_F(DBGridViewTest, ARefusedTextIsReportedAndOfferedAgain) {
    Click(0, 3);
    Type(QStringLiteral("十"));
    Key(Qt::Key_Down);
    WAIT_FOR(errors.size() == size_t{1});
    EXPECT_TRUE(errors[0].contains(QStringLiteral("キロカロリ"))) << errors[0].toStdString();
    EXPECT_EQ(query.RecNo(), 1);
    WAIT_FOR(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("十"));
    EXPECT_EQ(File(), original_);
    Type(QStringLiteral("１０"));  // full-width digits, as a Japanese input method gives them
    Key(Qt::Key_Down);
    WAIT_FOR(query.State() == dsBrowse);
    EXPECT_EQ(File()[0][2], "10");
}

TEST_F(DBGridViewTest, AReadOnlyResultTakesNoChanges) {
    Open("Read");
    Click(0, 1);
    QTest::keyClick(grid, Qt::Key_X);
    QTest::keyClick(grid, Qt::Key_Insert);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    Click(2, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(File(), original_);
}

TEST_F(DBGridViewTest, WithoutAutoEditTypingNeedsAnEditStartedFirst) {
    source.SetAutoEdit(false);
    Click(0, 1);
    QTest::keyClick(grid, Qt::Key_X);
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(grid->indexWidget(grid->currentIndex()), nullptr);
    query.Edit();  // the program starts the edit; then the cell takes typing
    Type(QStringLiteral("なし"));
    Key(Qt::Key_Down);
    WAIT_FOR(query.State() == dsBrowse);
    EXPECT_EQ(File()[0][1], "なし");
}

TEST_F(DBGridViewTest, SuppressedUpdatesArriveOnceControlsAreEnabled) {
    query.Close();
    ASSERT_EQ(grid->model()->rowCount(), 1);
    query.DisableControls();
    query.SQL().Clear();
    query.SQL().Add(QStringLiteral("SELECT * FROM ParaTest "));
    query.Open();
    EXPECT_EQ(grid->model()->columnCount(), 1);  // told nothing yet: still the empty state
    query.EnableControls();
    ASSERT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("ぶどう"));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    query.DisableControls();
    query.Close();
    EXPECT_EQ(grid->model()->rowCount(), 3);
    query.EnableControls();
    EXPECT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->columnCount(), 1);
}

TEST_F(DBGridViewTest, ALargeTableOpensAndScrollsWithoutWaiting) {
    // Enough rows that touching each of them would show; the million-row run is a benchmark.
    TempDir big;
    std::vector<jet::paradox::Record> rows(
        200'000, {Value::Null(), Value::Text(u"大きい"), Value::Null(), Value::Int(1)});
    MakeTable(big.path(), rows);
    query.Close();
    query.SetConnectionString(ConnectionText(big.path()));
    query.DisableControls();
    query.Open();
    QElapsedTimer t;
    t.start();
    query.EnableControls();
    grid->repaint();
    const qint64 shown = t.elapsed();
    grid->scrollToBottom();
    grid->repaint();
    EXPECT_LT(shown, 300);
    EXPECT_LT(t.elapsed(), 600);
    EXPECT_EQ(grid->model()->rowCount(), 200'000);
    EXPECT_EQ(Cell(199'999, 0), QStringLiteral("200000"));
}

}  // namespace
