// The grid control: its defaults and title font, the references between the grid, its data
// source and the dataset as components come and go, and its questions and reports through the
// application, over a real table.
#include "forms/TDBGrid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "base/testing/DenyingEnv.h"
#include "db/TADOQuery.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"
#include "forms/TScreen.h"
#include "tests/support/GridTesting.h"

namespace {

// The tests build grids and then judge them through the Qt view that View() returns, so a property
// is checked where it takes effect in the widget. The first works without data, the second deletes
// one link of the query, data source and grid chain at a time, and the third runs over a table on
// disk that a second connection changes behind the grid. Each test calls App() before it creates a
// component. Components made with new are left to their owner unless the test deletes one itself.
TEST(TDBGridTest, DefaultsAndTitleFont) {
    App();
    TComponent owner(nullptr);
    auto* grid = new TDBGrid(&owner);
    const DBGridOptions all = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                              dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit |
                              dgTitleClick | dgTitleHotTrack;
    EXPECT_EQ(grid->Options(), all);
    DBGridView* view = grid->View();
    EXPECT_TRUE(view->showGrid());
    EXPECT_TRUE(view->tabKeyNavigation());
    EXPECT_TRUE(view->horizontalHeader()->sectionsClickable());
    // Section 0 can be asked about although no data source is attached, because an empty grid
    // still has one column and one row.
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(grid->TabStop());
    EXPECT_TRUE(view->horizontalHeader()->testAttribute(Qt::WA_Hover));  // titles hot-track

    TFont font;
    font.Name = QStringLiteral("ＭＳ Ｐゴシック");
    // A negative Height is a character height in pixels, so -12 must arrive in the header as
    // pixelSize 12.
    font.Height = -12;
    font.Charset = SHIFTJIS_CHARSET;
    grid->SetFont(font);
    EXPECT_EQ(view->horizontalHeader()->font().pixelSize(), 12);  // follows the grid's font
    TFont title = font;
    title.Style = fsBold;
    grid->SetTitleFont(title);
    EXPECT_EQ(grid->TitleFont(), title);
    // Once the titles have a font of their own, a change of the grid's font must no longer reach
    // them: they stay bold at 12 pixels.
    grid->SetFont(TFont());
    EXPECT_TRUE(view->horizontalHeader()->font().bold());
    EXPECT_EQ(view->horizontalHeader()->font().pixelSize(), 12);

    // The set is replaced, not added to: leaving out dgIndicator hides the row header, and leaving
    // out dgEditing removes the edit triggers.
    grid->SetOptions(dgTitles);
    // The view is never shown in this test, so isVisible() would be false in any case;
    // isVisibleTo() tells whether the header itself was hidden.
    EXPECT_FALSE(view->verticalHeader()->isVisibleTo(view));
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(TDBGridTest, ComponentsGoInAnyOrder) {
    App();
    // Order 0 deletes the data source first, 1 the query and 2 the grid, and the owner must then
    // cope with the two that are left.
    for (int order = 0; order < 3; ++order) {
        TComponent owner(nullptr);
        auto* query = new TADOQuery(&owner);
        auto* source = new TDataSource(&owner);
        auto* grid = new TDBGrid(&owner);
        source->SetDataSet(query);
        grid->SetDataSource(source);
        ASSERT_EQ(source->DataSet(), query);
        if (order == 0) {
            delete source;
            EXPECT_EQ(grid->DataSource(), nullptr);
            EXPECT_EQ(grid->View()->Source(), nullptr);
            EXPECT_EQ(grid->View()->model()->rowCount(), 1);
        } else if (order == 1) {
            delete query;
            EXPECT_EQ(source->DataSet(), nullptr);
            EXPECT_EQ(grid->View()->model()->columnCount(), 1);
        } else {
            delete grid;
            EXPECT_EQ(source->DataSet(), query);
        }
    }  // the owner destroys the rest
}

TEST(TDBGridTest, ReportsThroughTheApplication) {
    App();
    TempDir dir;
    MakeTable(dir.path(), {{base::Value::Null(), base::Value::Text(u"りんご"), base::Value::Null(),
                            base::Value::Int(54)}});
    TScreen screen;
    TApplication app(&screen);
    std::vector<QString> reported;
    app.OnException = [&](TObject* sender, const Exception& e) {
        EXPECT_EQ(sender->ClassName(), QStringLiteral("TDBGrid"));
        reported.push_back(e.Message());
    };
    auto* form = new TForm(&app);
    auto* query = new TADOQuery(form);
    auto* source = new TDataSource(form);
    auto* grid = new TDBGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    source->SetDataSet(query);
    grid->SetDataSource(source);
    query->SetConnectionString(ConnectionText(dir.path()));
    query->SQL().Add(QStringLiteral("SELECT * FROM ParaTest "));
    query->Open();
    form->Widget()->show();
    // The click below needs a laid-out, exposed window, since its position is computed from the
    // header's geometry.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    grid->SetFocus();
    int title_clicks = 0;
    grid->OnTitleClick = [&](TObject* sender) {
        EXPECT_EQ(sender, grid);
        ++title_clicks;
    };
    QHeaderView* titles = grid->View()->horizontalHeader();
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                      QPoint(titles->sectionViewportPosition(1) + 5, titles->height() / 2));
    EXPECT_EQ(title_clicks, 1);
    {
        // Another connection deletes the row meanwhile.
        TADOQuery other(nullptr);
        // The grid's query stays open and still holds the row, so only the later deletion finds
        // out that it is gone.
        other.SetConnectionString(ConnectionText(dir.path()));
        other.SQL().Add(QStringLiteral("DELETE FROM ParaTest "));
        other.ExecSQL();
    }

    // The deletion is asked through the application's box, and its failure reported there.
    QString asked, caption;
    QTimer poll;
    poll.setInterval(10);
    // The message box blocks keyClick in its own event loop, so it has to be answered from a timer
    // started beforehand. Ticks that find no box yet do nothing.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        asked = box->text();
        caption = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("OK")) b->click();
    });
    poll.start();
    QTest::keyClick(grid->View(), Qt::Key_Delete, Qt::ControlModifier);
    poll.stop();
    EXPECT_EQ(asked, QStringLiteral("レコードを削除しますか？"));
    EXPECT_EQ(caption, QStringLiteral("確認"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_FALSE(reported[0].isEmpty());
    EXPECT_EQ(query->RecordCount(), 1);  // the record stays in the grid
    EXPECT_EQ(grid->View()->model()->rowCount(), 1);
}

}  // namespace
