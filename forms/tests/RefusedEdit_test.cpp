// The grid over a keyed table after the table or a field refused what the user typed: the
// refused row stays current with its editor on the refused cell, and however the user then goes
// on (Esc, a click, a move, a command, closing the window) the dataset's record is the row the
// grid highlights, so that the next edit or deletion lands on the row the user sees. The table
// is a real Paradox table in a temporary folder, read back with pxlib.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "base/testing/DenyingEnv.h"
#include "db/TADOQuery.h"
#include "forms/TDataSource.h"
#include "forms/testing/GridFixture.h"
#include "tests/support/GridTesting.h"
#include "tests/support/PxOracle.h"

namespace {

using base::Value;
using jet::paradox::FieldType;

// The grid over a keyed table (番号 is the primary key), after a post the table refuses: the
// edited row stays current and highlighted, its indicator says so, the editor reopens on the
// refused cell with the refused text, and the next move behaves as after any edit.
class RefusedPostTest : public GridFixture {
  protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        jet::paradox::TableSchema schema;
        schema.fields = {{u"番号", FieldType::kLong, 4},
                         {u"食品名", FieldType::kAlpha, 20},
                         {u"キロカロリ", FieldType::kLong, 4}};
        schema.key_fields = 1;
        std::vector<jet::paradox::Record> rows;
        for (int n = 1; n <= 3; ++n)
            rows.push_back({Value::Int(n), Value::Text(u"食品"), Value::Int(n * 10)});
        ASSERT_NO_FATAL_FAILURE(MakeTable(dir.path(), schema, rows));
        query.SetConnectionString(ConnectionText(dir.path()));
        query.SQL().Add(QStringLiteral("SELECT * FROM ParaTest "));
        query.Open();
        source.SetDataSet(&query);
        window.resize(540, 320);
        grid = new DBGridView(&window);
        grid->resize(400, 300);
        // Each failure in a modal box over the window, as the application shows it, taking the
        // focus until it is answered.
        grid->SetErrorHandler([this](const Exception& e) {
            errors.push_back(e.Message());
            QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), e.Message(),
                            QMessageBox::Ok, &window);
            QTimer::singleShot(0, &box, &QMessageBox::accept);
            box.exec();
            window.activateWindow();  // as the window manager gives it back
        });
        grid->SetConfirmer([this](const QString& question) {
            asked = question;
            return true;
        });
        // A command of the window beside the grid, as 確認表示 is: the query read anew.
        button = new QPushButton(QStringLiteral("確認表示"), &window);
        button->setGeometry(410, 10, 120, 25);
        QObject::connect(button, &QPushButton::clicked, [this] {
            query.Close();
            query.Open();
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
        grid->SetSource(&source);
    }
    Rows File() {
        Rows rows = ReadWithPxlib(dir.path() + "/ParaTest.DB");
        for (auto& r : rows)
            if (r[2] == "-2147483648") r[2] = "NULL";  // pxlib's reading of a blank Long
        return rows;
    }
    // Lets the queued steps of the grid run (an editor reopened, the current cell put back).
    static void Settle() { QTest::qWait(10); }
    // A statement over a connection of its own, as another user's program runs it.
    void OtherUser(const QString& statement) {
        TADOQuery other(nullptr);
        other.SetConnectionString(ConnectionText(dir.path()));
        other.SQL().Add(statement);
        other.ExecSQL();
    }
    // The dataset's record and the grid's current row are one: the highlight is the current
    // cell alone, on the record's row, the indicator marks that row, and an open editor sits on
    // the current cell.
    void ExpectOneRow() {
        const int row = source.CurrentRow();
        if (row < 0) {  // no rows: nothing highlighted
            EXPECT_TRUE(grid->selectionModel()->selectedIndexes().isEmpty());
            return;
        }
        EXPECT_EQ(grid->currentIndex().row(), row);
        EXPECT_EQ(grid->selectionModel()->selectedIndexes(), QModelIndexList{grid->currentIndex()});
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            EXPECT_EQ(Mark(r).isEmpty(), r != row) << "indicator on row " << r;
        if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            EXPECT_EQ(line, Editor()) << "an editor off the current cell";
        }
    }
    QLineEdit* Editor() {
        return qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    }
    void Type(const QString& text) { Commit(text); }
    // Leaves `row` for `to_row`: by Up or Down, or by a click on a cell of that row.
    void MoveAway(bool click, int row, int to_row) {
        if (click) {
            const QRect rect = grid->visualRect(grid->model()->index(to_row, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            QTest::keyClick(QApplication::focusWidget(), to_row < row ? Qt::Key_Up : Qt::Key_Down);
        }
    }

    const Rows original_ = {{"1", "食品", "10"}, {"2", "食品", "20"}, {"3", "食品", "30"}};
    QString asked;  // the last question of a deletion
    QPushButton* button = nullptr;
};

TEST_F(RefusedPostTest, TheEditedRowStaysCurrentWithTheEditorOnTheRefusedCell) {
    struct Case {
        const char* what;
        int row, column;  // the cell typed into; row 3 is a new row appended below the last
        QString text;     // what is typed (refused)
        int refused;      // the column whose editor reopens
        std::vector<QString> named;  // the message names these: the column, and the row as
                                     // the grid shows it (by its key, or as the row added)
        QString fixed;               // a text the table takes
        Rows after;                  // the file once the fixed row has been posted
    };
    const Case cases[] = {
        {"duplicate key",
         1,
         0,
         QStringLiteral("1"),
         0,
         {QStringLiteral("番号 = 1")},
         QStringLiteral("7"),
         {{"1", "食品", "10"}, {"3", "食品", "30"}, {"7", "食品", "20"}}},
        {"too long",
         1,
         1,
         QStringLiteral("あいうえおかきくけこさ"),
         1,
         {QStringLiteral("「食品名」"), QStringLiteral("番号が 2 の行"),
          QStringLiteral("22 バイト、上限 20 バイト")},
         QStringLiteral("あいうえお"),
         {{"1", "食品", "10"}, {"2", "あいうえお", "20"}, {"3", "食品", "30"}}},
        {"not a number",
         1,
         2,
         QStringLiteral("十"),
         2,
         {QStringLiteral("「キロカロリ」"), QStringLiteral("「十」")},
         QStringLiteral("１０"),
         {{"1", "食品", "10"}, {"2", "食品", "10"}, {"3", "食品", "30"}}},
        {"NULL key",
         3,
         1,
         QStringLiteral("なし"),
         0,
         {QStringLiteral("「番号」"), QStringLiteral("追加する行")},
         QStringLiteral("4"),
         {{"1", "食品", "10"}, {"2", "食品", "20"}, {"3", "食品", "30"}, {"4", "なし", "NULL"}}},
    };
    for (const Case& c : cases) {
        for (bool click : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (click ? ", left by a click" : ", left by Down"));
            query.Close();
            query.Open();
            errors.clear();
            grid->setFocus();
            if (c.row == 3) {
                grid->setCurrentIndex(grid->model()->index(2, c.column));
                QTest::keyClick(grid, Qt::Key_Down);  // a new row below the last
                ASSERT_EQ(query.State(), dsInsert);
            }
            grid->setCurrentIndex(grid->model()->index(c.row, c.column));
            Type(c.text);
            // A new row is left upwards (moving down from it would only start another).
            const int to_row = c.row == 3 ? 0 : 2;
            MoveAway(click, c.row, to_row);
            WAIT_FOR(Editor() && errors.size() == size_t{1});
            for (const QString& word : c.named)
                EXPECT_TRUE(errors[0].contains(word)) << errors[0].toStdString();
            EXPECT_FALSE(errors[0].contains(QStringLiteral("行目"))) << errors[0].toStdString();
            EXPECT_EQ(query.State(), c.row == 3 ? dsInsert : dsEdit);
            EXPECT_EQ(source.CurrentRow(), c.row);
            EXPECT_EQ(grid->currentIndex(), grid->model()->index(c.row, c.refused));
            // The highlight is the current cell and nothing else; the indicator is on its row.
            EXPECT_EQ(grid->selectionModel()->selectedIndexes(),
                      QModelIndexList{grid->currentIndex()});
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                EXPECT_EQ(Mark(r).isEmpty(), r != c.row) << "indicator on row " << r;
            EXPECT_EQ(Editor()->text(), c.refused == c.column ? c.text : QString());
            // Selected for typing over, and standing where the column shows its values.
            EXPECT_EQ(Editor()->selectedText(), Editor()->text());
            EXPECT_EQ(Editor()->alignment() & Qt::AlignHorizontal_Mask,
                      c.refused == 1 ? Qt::AlignLeft : Qt::AlignRight);
            EXPECT_EQ(File(), original_);

            // Corrected, the row goes in when the user moves away, as after any edit.
            Type(c.fixed);
            MoveAway(click, c.row, to_row);
            WAIT_FOR(query.State() == dsBrowse);
            EXPECT_EQ(errors.size(), size_t{1});
            EXPECT_EQ(grid->currentIndex().row(), source.CurrentRow());
            EXPECT_EQ(File(), c.after);
            // Back to the three rows for the next case.
            query.Close();
            query.SQL().Clear();
            query.SQL().Add(QStringLiteral("DELETE FROM ParaTest "));
            query.ExecSQL();
            query.SQL().Clear();
            query.SQL().Add(QStringLiteral(
                "INSERT INTO ParaTest VALUES (1, '食品', 10), (2, '食品', 20), (3, '食品', 30)"));
            query.ExecSQL();
            query.SQL().Clear();
            query.SQL().Add(QStringLiteral("SELECT * FROM ParaTest "));
        }
    }
}

// The two losses users met: after a refusal given up with Esc Esc the highlight moved on while
// the record stayed on the refused row, and the next edit or deletion went there.
TEST_F(RefusedPostTest, ANumberRefusedAndGivenUpLeavesTheNextEditToTheRowMovedTo) {
    {
        Click(0, 2);
        Type(QStringLiteral("12a"));
        Key(Qt::Key_Down);
        WAIT_FOR(Editor() && errors.size() == size_t{1});
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        Settle();
        ExpectOneRow();
        Type(QStringLiteral("999"));
        Key(Qt::Key_Up);
        WAIT_FOR(query.State() == dsBrowse);
        EXPECT_EQ(File(), (Rows{{"1", "食品", "10"}, {"2", "食品", "20"}, {"3", "食品", "999"}}));
    }
}

TEST_F(RefusedPostTest, ARowDeletedByAnotherUserAndGivenUpLeavesTheDeletionToTheRowMovedTo) {
    {
        // Earlier in the same window, a number was refused and given up.
        Click(2, 2);
        Type(QStringLiteral("12a"));
        Key(Qt::Key_Up);
        WAIT_FOR(Editor() && errors.size() == size_t{1});
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        errors.clear();
        OtherUser(QStringLiteral("DELETE FROM ParaTest"));
        Click(0, 1);
        Type(QStringLiteral("変更"));
        Key(Qt::Key_Down);
        WAIT_FOR(errors.size() == size_t{1});
        Settle();
        ExpectOneRow();
        EXPECT_TRUE(errors[0].contains(QStringLiteral("ほかのユーザー")))
            << errors[0].toStdString();
        Key(Qt::Key_Escape);
        Key(Qt::Key_Escape);
        OtherUser(QStringLiteral(
            "INSERT INTO ParaTest VALUES (1, '食品', 10), (2, '食品', 20), (3, '食品', 30)"));
        Key(Qt::Key_Down);
        Settle();
        ExpectOneRow();
        Key(Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(asked, QStringLiteral("レコードを削除しますか？"));
        EXPECT_EQ(File(), (Rows{{"1", "食品", "10"}, {"3", "食品", "30"}}));
    }
}

// Every kind of refusal, left by every way the user has; then the user moves to a neighbouring
// row, types there and moves on, and deletes the row then highlighted: each lands on the row
// the grid highlights, and nothing of the refused edit reaches the file.
TEST_F(RefusedPostTest, AfterEveryRefusalLeftAnyWayTheRecordIsTheHighlightedRow) {
    const QString refill = QStringLiteral(
        "INSERT INTO ParaTest VALUES (1, '食品', 10), (2, '食品', 20), (3, '食品', 30)");
    struct Refusal {
        const char* what;
        int row, column;  // the cell typed into; row 3 is a new row appended below the last
        QString text;
        // What another user does before the refused move, and after the refusal was left.
        std::function<void()> before, after;
        Rows file;  // the file once the refusal was left
    };
    const Rows changed = {{"1", "食品", "10"}, {"2", "他の人", "20"}, {"3", "食品", "30"}};
    const Refusal refusals[] = {
        {"not a number", 1, 2, QStringLiteral("12a"), {}, {}, original_},
        {"too long", 1, 1, QStringLiteral("あいうえおかきくけこさ"), {}, {}, original_},
        {"duplicate key", 1, 0, QStringLiteral("1"), {}, {}, original_},
        {"NULL key", 3, 1, QStringLiteral("なし"), {}, {}, original_},
        {"changed by another user",
         1,
         1,
         QStringLiteral("変更"),
         [&] {
             TADOQuery other(nullptr);
             other.SetConnectionString(ConnectionText(dir.path()));
             other.SQL().Add(QStringLiteral("SELECT * FROM ParaTest "));
             other.Open();
             other.Next();
             other.Edit();
             other.Fields(1)->SetText(QStringLiteral("他の人"));
             other.Post();
         },
         {},
         changed},
        {"deleted by another user", 1, 1, QStringLiteral("変更"),
         [&] { OtherUser(QStringLiteral("DELETE FROM ParaTest")); }, [&] { OtherUser(refill); },
         original_},
    };
    struct Way {
        const char* what;
        std::function<void(const Refusal&)> leave;
    };
    const Way ways[] = {
        {"Esc", [&](const Refusal&) { Key(Qt::Key_Escape); }},
        {"Esc Esc",
         [&](const Refusal&) {
             Key(Qt::Key_Escape);
             Key(Qt::Key_Escape);
         }},
        {"a click on another row", [&](const Refusal& r) { Click(r.row == 0 ? 1 : 0, 1); }},
        {"a click on another column",
         [&](const Refusal& r) { Click(r.row, r.column == 1 ? 2 : 1); }},
        {"Tab", [&](const Refusal&) { Key(Qt::Key_Tab); }},
        {"Down", [&](const Refusal&) { Key(Qt::Key_Down); }},
        {"Up", [&](const Refusal&) { Key(Qt::Key_Up); }},
        {"PageDown", [&](const Refusal&) { Key(Qt::Key_PageDown); }},
        {"a command button", [&](const Refusal&) { QTest::mouseClick(button, Qt::LeftButton); }},
        {"closing the window",
         [&](const Refusal&) {
             const size_t reported = errors.size();
             window.close();  // gives up what the editor holds, saying nothing
             Settle();
             EXPECT_EQ(errors.size(), reported);
             window.show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
             window.activateWindow();
             grid->setFocus();
         }},
    };
    for (const Refusal& r : refusals) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(r.what) + ", left by " + way.what);
            query.Close();
            OtherUser(QStringLiteral("DELETE FROM ParaTest"));
            OtherUser(refill);
            query.Open();
            errors.clear();
            grid->setFocus();
            Settle();
            if (r.row == 3) {
                grid->setCurrentIndex(grid->model()->index(2, r.column));
                Key(Qt::Key_Down);  // a new row below the last
                ASSERT_EQ(query.State(), dsInsert);
            }
            grid->setCurrentIndex(grid->model()->index(r.row, r.column));
            Type(r.text);
            if (r.before) r.before();
            Key(r.row == 3 ? Qt::Key_Up : Qt::Key_Down);
            WAIT_FOR(errors.size() == size_t{1});
            Settle();
            ExpectOneRow();

            way.leave(r);
            Settle();
            ExpectOneRow();
            if (r.after) r.after();
            // Whatever is left of the edit, given up.
            for (int k = 0; k < 3 && query.State() != dsBrowse; ++k) {
                Key(Qt::Key_Escape);
                Settle();
            }
            ASSERT_EQ(query.State(), dsBrowse);
            ExpectOneRow();
            EXPECT_EQ(Editor(), nullptr) << "an editor left open on a record not being edited";
            EXPECT_EQ(File(), r.file);
            if (query.RecordCount() != 3) {  // emptied by the other user when it was read
                QTest::mouseClick(button, Qt::LeftButton);
                Settle();
            }
            ASSERT_EQ(grid->model()->rowCount(), 3);
            if (!grid->hasFocus() && !Editor()) grid->setFocus();  // back from the button

            // To the neighbouring row, a change there, and on to the next row: posted there.
            const int from = grid->currentIndex().row();
            const int column = grid->currentIndex().column();
            Key(from == 0 ? Qt::Key_Down : Qt::Key_Up);
            Settle();
            ExpectOneRow();
            const int to = from == 0 ? 1 : from - 1;
            ASSERT_EQ(source.CurrentRow(), to);
            Rows want = File();
            want[static_cast<size_t>(to)][static_cast<size_t>(column)] = "999";
            std::sort(want.begin(), want.end(), [](const auto& a, const auto& b) {
                return std::stoi(a[0]) < std::stoi(b[0]);
            });
            Type(QStringLiteral("999"));
            Key(to == 0 ? Qt::Key_Down : Qt::Key_Up);
            WAIT_FOR(query.State() == dsBrowse);
            Settle();
            ExpectOneRow();
            EXPECT_EQ(File(), want);

            // Ctrl+Delete takes the highlighted row (of the rows read anew: a row another user
            // changed since it was read is not deleted).
            QTest::mouseClick(button, Qt::LeftButton);
            grid->setFocus();
            Key(Qt::Key_Down);
            Settle();
            ExpectOneRow();
            const std::string key = Cell(grid->currentIndex().row(), 0).toStdString();
            Key(Qt::Key_Delete, Qt::ControlModifier);
            Settle();
            std::erase_if(want, [&](const auto& row) { return row[0] == key; });
            EXPECT_EQ(File(), want);
            ExpectOneRow();
            // Nothing went wrong but the refusal, said again when the user tried again.
            for (const QString& e : errors) EXPECT_EQ(e, errors[0]);
        }
    }
}

}  // namespace
