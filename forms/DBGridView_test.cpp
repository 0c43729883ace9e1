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

namespace {

using jet::Value;
using provider::DataType;
using State = DBGridSource::State;
using Change = DBGridSource::Change;

class MemorySource : public DBGridSource {
  public:
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
    State state = State::kInactive;
    int current = -1;
    std::vector<Value> buffer;
    bool modified = false;
    bool fail_post = false;
    mutable long reads = 0;
    Listener* listener = nullptr;

    void Open() {
        state = State::kBrowse;
        current = rows.empty() ? -1 : 0;
        Tell(Change::kActive);
    }
    void Close() {
        state = State::kInactive;
        current = -1;
        Tell(Change::kActive);
    }

    void SetListener(Listener* l) override { listener = l; }
    State GetState() const override { return state; }
    int ColumnCount() const override { return static_cast<int>(columns.size()); }
    Column ColumnAt(int c) const override { return columns[static_cast<size_t>(c)]; }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    int CurrentRow() const override { return current; }
    Value ValueAt(int row, int column) const override {
        ++reads;
        if (row == current && state != State::kBrowse) return buffer[static_cast<size_t>(column)];
        return rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
    }
    bool CanModify() const override { return true; }
    bool AutoEdit() const override { return true; }
    bool Modified() const override { return modified; }

    void MoveTo(int row) override {
        const bool dropped_before = state == State::kInsert && !modified && current < row;
        CheckBrowseMode();
        current = dropped_before ? row - 1 : row;
        Tell(Change::kScrolled);
    }
    void Edit() override {
        if (state != State::kBrowse) return;
        if (rows.empty()) return Insert();
        buffer = rows[static_cast<size_t>(current)];
        state = State::kEdit;
        Tell(Change::kState);
    }
    void Insert() override { NewRecord(std::max(current, 0)); }
    void Append() override {
        CheckBrowseMode();
        NewRecord(RowCount());
    }
    void Post() override {
        if (state == State::kBrowse) return;
        if (fail_post)
            throw Exception(QStringLiteral("レコードは他のユーザーによって変更されています"));
        rows[static_cast<size_t>(current)] = buffer;
        state = State::kBrowse;
        modified = false;
        Tell(Change::kState);
    }
    void Cancel() override {
        if (state == State::kInsert) {
            rows.erase(rows.begin() + current);
            if (current >= RowCount()) current = RowCount() - 1;
            state = State::kBrowse;
            modified = false;
            Tell(Change::kDataSet);
            return;
        }
        state = State::kBrowse;
        modified = false;
        Tell(Change::kRecord);
        Tell(Change::kState);
    }
    void Delete() override {
        if (state == State::kInsert) return Cancel();
        rows.erase(rows.begin() + current);
        state = State::kBrowse;
        modified = false;
        if (current >= RowCount()) current = RowCount() - 1;
        Tell(Change::kDataSet);
    }
    void CheckBrowseMode() override {
        if (state == State::kBrowse) return;
        if (modified)
            Post();
        else
            Cancel();
    }
    void SetValue(int column, const Value& v) override {
        buffer[static_cast<size_t>(column)] = v;
        modified = true;
        Tell(Change::kRecord);
    }

  private:
    void NewRecord(int at) {
        CheckBrowseMode();
        rows.insert(rows.begin() + at, std::vector<Value>(columns.size()));
        buffer = rows[static_cast<size_t>(at)];
        current = at;
        state = State::kInsert;
        modified = false;
        Tell(Change::kDataSet);
    }
    void Tell(Change c) {
        if (listener) listener->SourceChanged(c);
    }
};

QApplication* App() {
    static int argc = 1;
    static char name[] = "forms_grid_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Clicks the button with `text` in the next modal box and records the box's message.
void AnswerNextBox(const QString& text, QString* message) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, text, message] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *message = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) {
                timer->stop();
                timer->deleteLater();
                b->click();
                return;
            }
    });
    timer->start();
}

class DBGridViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        src.columns = {{QStringLiteral("番号"), DataType::kInt32, 0, 0, true},
                       {QStringLiteral("食品名"), DataType::kText, 20, 0, false},
                       {QStringLiteral("メモ"), DataType::kMemo, 0, 0, false}};
        src.rows = {{Value::Int(1), Value::Text(u"りんご"), Value::Null()},
                    {Value::Int(2), Value::Text(u"みかん"), Value::Text(u"甘い")},
                    {Value::Int(3), Value::Text(u"ぶどう"), Value::Null()}};
        window.resize(420, 320);
        grid = new DBGridView(&window);
        grid->resize(400, 300);
        other = new QLineEdit(&window);
        other->move(0, 305);
        grid->SetErrorHandler([this](const Exception& e) { errors.push_back(e.Message()); });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
        src.Open();
        grid->SetSource(&src);
    }
    QString Cell(int r, int c) { return grid->model()->index(r, c).data().toString(); }
    QString Mark(int r) {
        return grid->model()->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
    }
    void Click(int r, int c) {
        const QRect rect = grid->visualRect(grid->model()->index(r, c));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void Type(const QString& text) {
        // Typed as an input method commits it, since Japanese key clicks cannot be synthesised.
        QWidget* target = QApplication::focusWidget();
        if (target == grid) {
            // F2 opens the editor, unless a click on the current cell is about to open it.
            QTest::keyClick(grid, Qt::Key_F2);
            (void)QTest::qWaitFor(
                [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }, 2000);
            target = QApplication::focusWidget();
        }
        auto* line = qobject_cast<QLineEdit*>(target);
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(line, &ev);
    }

    std::vector<QString> errors;
    MemorySource src;
    QWidget window;
    DBGridView* grid = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(DBGridViewTest, EmptyStateIsOneBlankColumnAndOneBlankRow) {
    for (bool bound : {false, true}) {
        if (bound)
            src.Close();
        else
            grid->SetSource(nullptr);
        QAbstractItemModel* m = grid->model();
        ASSERT_EQ(m->columnCount(), 1);
        ASSERT_EQ(m->rowCount(), 1);
        EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        EXPECT_EQ(Cell(0, 0), QString());
        EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
        QTest::keyClick(grid, Qt::Key_Insert);
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(src.rows.size(), 3u);
    }
}

TEST_F(DBGridViewTest, ShowsFieldsAsColumnsAndRecordsAsRows) {
    QAbstractItemModel* m = grid->model();
    ASSERT_EQ(m->columnCount(), 3);
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("食品名"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("みかん"));
    EXPECT_EQ(Cell(1, 2), QStringLiteral("(MEMO)"));
    EXPECT_EQ(Mark(0), QString(QChar(DBGridModel::kCurrentMark)));
    EXPECT_EQ(Mark(1), QString());
    // The read-only number and the memo take no typing; the name does.
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    Click(2, 0);
    EXPECT_EQ(src.current, 2);
    EXPECT_EQ(Mark(2), QString(QChar(DBGridModel::kCurrentMark)));
    EXPECT_EQ(Mark(0), QString());
}

TEST_F(DBGridViewTest, TypingEditsTheRowAndMovingAwayPostsIt) {
    Click(0, 1);
    QTest::keyClick(grid, Qt::Key_X);  // a printable key opens the editor and starts the edit
    EXPECT_EQ(src.state, State::kEdit);
    EXPECT_EQ(Mark(0), QString(QChar(DBGridModel::kEditMark)));
    Type(QStringLiteral("なし"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTRY_COMPARE(src.state, State::kBrowse);
    EXPECT_EQ(src.current, 1);
    EXPECT_EQ(src.rows[0][1], Value::Text(u"なし"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("なし"));
}

TEST_F(DBGridViewTest, EscCancelsTheEdit) {
    Click(1, 1);
    Type(QStringLiteral("変更"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(src.modified);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(src.state, State::kBrowse);
    EXPECT_EQ(src.rows[1][1], Value::Text(u"みかん"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("みかん"));
    // Esc inside the editor, with nothing else changed, ends the edit too.
    Type(QStringLiteral("また"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(src.state, State::kBrowse);
    EXPECT_EQ(src.rows[1][1], Value::Text(u"みかん"));
}

TEST_F(DBGridViewTest, DownPastTheLastRowAppendsAndAnUntouchedRowIsDropped) {
    Click(2, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(src.state, State::kInsert);
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(Mark(3), QString(QChar(DBGridModel::kInsertMark)));
    QTest::keyClick(grid, Qt::Key_Down);  // still on the untouched new row
    EXPECT_EQ(grid->model()->rowCount(), 4);
    other->setFocus();  // leaving the grid drops it
    EXPECT_EQ(src.state, State::kBrowse);
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(src.rows.size(), 3u);

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    Type(QStringLiteral("もも"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTRY_COMPARE(src.state, State::kBrowse);
    ASSERT_EQ(src.rows.size(), 4u);
    EXPECT_EQ(src.rows[3][1], Value::Text(u"もも"));
    EXPECT_EQ(src.current, 2);
}

TEST_F(DBGridViewTest, InsertStartsANewRowAtTheCurrentOne) {
    Click(1, 1);
    QTest::keyClick(grid, Qt::Key_Insert);
    ASSERT_EQ(src.state, State::kInsert);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("みかん"));
    Type(QStringLiteral("なし"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTRY_COMPARE(src.state, State::kBrowse);
    ASSERT_EQ(src.rows.size(), 4u);
    EXPECT_EQ(src.rows[1][1], Value::Text(u"なし"));
    EXPECT_EQ(src.current, 2);
    EXPECT_EQ(Cell(2, 1), QStringLiteral("みかん"));
}

TEST_F(DBGridViewTest, CtrlDeleteAsksFirst) {
    Click(1, 1);
    for (const char* answer : {"キャンセル", "OK"}) {
        QString asked;
        AnswerNextBox(QString::fromUtf8(answer), &asked);
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(asked, QStringLiteral("レコードを削除しますか？"));
    }
    ASSERT_EQ(src.rows.size(), 2u);
    EXPECT_EQ(src.rows[1][1], Value::Text(u"ぶどう"));
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("ぶどう"));
}

TEST_F(DBGridViewTest, AFailedPostIsReportedAndKeepsTheEdit) {
    Click(0, 1);
    Type(QStringLiteral("変更"));
    src.fail_post = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTRY_COMPARE(errors.size(), size_t{1});
    EXPECT_TRUE(errors[0].contains(QStringLiteral("変更されています")));
    EXPECT_EQ(src.state, State::kEdit);
    EXPECT_EQ(src.current, 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("変更"));
    EXPECT_EQ(src.rows[0][1], Value::Text(u"りんご"));
}

TEST_F(DBGridViewTest, ARefusedTextIsReportedAndOfferedAgain) {
    src.columns[0].read_only = false;
    src.Open();
    Click(0, 0);
    Type(QStringLiteral("十"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTRY_COMPARE(errors.size(), size_t{1});
    EXPECT_TRUE(errors[0].contains(QStringLiteral("番号")));
    EXPECT_EQ(src.current, 0);
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QStringLiteral("十"));
    EXPECT_EQ(src.rows[0][0], Value::Int(1));
}

TEST_F(DBGridViewTest, AMillionRowsOpenWithoutTouchingEveryRow) {
    MemorySource big;
    big.columns = src.columns;
    big.rows.assign(1'000'000, {Value::Int(7), Value::Text(u"大きい"), Value::Null()});
    big.Open();
    QElapsedTimer t;
    t.start();
    grid->SetSource(&big);
    grid->repaint();
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_GT(big.reads, 0);
    EXPECT_LT(big.reads, 2000);
    grid->scrollToBottom();
    grid->repaint();
    EXPECT_EQ(Cell(999'999, 1), QStringLiteral("大きい"));
    EXPECT_LT(big.reads, 4000);
    grid->SetSource(&src);
}

}  // namespace
