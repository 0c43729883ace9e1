// The grid control: its defaults and title font, the references between the grid, its data
// source and the dataset as components come and go, and its reports through the application.
#include "forms/TDBGrid.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "db/TADOQuery.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"
#include "forms/TScreen.h"

namespace {

// Tests the grid with real Qt widgets, all under one QApplication that the first call of App()
// makes and that is never deleted. Each test calls App() first, because Qt cannot make a widget
// before the application object exists. The tests read defaults and fonts from the view, destroy
// the connected components in different orders, and drive a failing deletion from key press to
// report. The argument count and array are static because QApplication keeps referring to them.
QApplication* App() {
    static int argc = 1;
    static char name[] = "forms_grid_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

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
    // No dataset is connected, so section 0 is the blank column here and the blank row in the next
    // check.
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(grid->TabStop());

    TFont font;
    font.Name = QStringLiteral("ＭＳ Ｐゴシック");
    font.Height = -12;
    font.Charset = SHIFTJIS_CHARSET;
    grid->SetFont(font);
    // Height -12 arrives as a pixel size of 12.
    EXPECT_EQ(view->horizontalHeader()->font().pixelSize(), 12);  // follows the grid's font
    TFont title = font;
    title.Style = fsBold;
    grid->SetTitleFont(title);
    EXPECT_EQ(grid->TitleFont(), title);
    // Once the titles have a font of their own, a new grid font must not reach them; bold and 12
    // pixels have to stay.
    grid->SetFont(TFont());
    EXPECT_TRUE(view->horizontalHeader()->font().bold());
    EXPECT_EQ(view->horizontalHeader()->font().pixelSize(), 12);

    // The new set replaces the old one entirely: without dgIndicator the row header goes, and
    // without dgEditing no action starts an edit.
    grid->SetOptions(dgTitles);
    // The view is never shown in this test, so isVisible would be false in either case;
    // isVisibleTo asks about the header's own state.
    EXPECT_FALSE(view->verticalHeader()->isVisibleTo(view));
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(TDBGridTest, ComponentsGoInAnyOrder) {
    App();
    // Each round builds a fresh trio and destroys one of its members first: the source, the query,
    // then the grid.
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
            // Without a source the model falls back to its one blank row.
            EXPECT_EQ(grid->View()->model()->rowCount(), 1);
        } else if (order == 1) {
            delete query;
            EXPECT_EQ(source->DataSet(), nullptr);
            // The loss of the query has to pass through the source to the grid, which then shows
            // its one blank column.
            EXPECT_EQ(grid->View()->model()->columnCount(), 1);
        } else {
            // The grid must leave the source's link to the query intact, and the source, destroyed
            // later by the owner, must not call the grid that is gone.
            delete grid;
            EXPECT_EQ(source->DataSet(), query);
        }
    }  // the owner destroys the rest
}

// A dataset over rows in memory whose writes always fail, as a provider's would on a conflict.
class FailingDataSet : public TDataSet {
  public:
    using TDataSet::TDataSet;

  protected:
    // One text column and two rows; the count of 2 at the end of the last test shows that the
    // failed deletion removed nothing.
    void OpenCursor(std::vector<provider::ColumnInfo>& cols, RecordStore& rows) override {
        cols = {{u"食品名", provider::DataType::kText, 20}};
        rows = RecordStore(1);
        rows.Append({jet::Value::Text(u"りんご")}, 0);
        rows.Append({jet::Value::Text(u"みかん")}, 1);
    }
    void CloseCursor() override {}
    // The data counts as changeable, so the failure comes from the write itself.
    bool CursorCanModify() const override { return true; }
    provider::Bookmark WriteInsert(const provider::Row&, provider::Row&) override { Fail(); }
    provider::Bookmark WriteUpdate(provider::Bookmark, const provider::Row&,
                                   const provider::Row&) override {
        Fail();
    }
    void WriteDelete(provider::Bookmark, const provider::Row&) override { Fail(); }

  private:
    // Being noreturn, it lets the write functions that return a bookmark end without a return
    // statement.
    [[noreturn]] static void Fail() { throw Exception(QStringLiteral("書き込めません")); }
};

TEST(TDBGridTest, ReportsThroughTheApplication) {
    App();
    TScreen screen;
    TApplication app(&screen);
    std::vector<QString> reported;
    // Takes the place of the modal error box and collects the messages for the checks below.
    app.OnException = [&](TObject* sender, const Exception& e) {
        EXPECT_EQ(sender->ClassName(), QStringLiteral("TDBGrid"));
        reported.push_back(e.Message());
    };
    auto* form = new TForm(&app);
    auto* data = new FailingDataSet(form);
    auto* source = new TDataSource(form);
    auto* grid = new TDBGrid(form);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    source->SetDataSet(data);
    grid->SetDataSource(source);
    data->Open();
    form->Widget()->show();
    // The key press needs a window that is on the screen and a grid that has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
    grid->SetFocus();
    QWidget* view = grid->View();

    // The deletion is asked through the application's box.
    QString asked, caption;
    // The confirmation box runs its own event loop inside keyClick, so the test cannot go on until
    // the box closes. The timer fires within that loop, notes the text and title, and clicks OK.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks without an open message box do nothing.
        if (!box) return;
        asked = box->text();
        caption = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("OK")) b->click();
    });
    poll.start();
    // Returns only after the box has been answered and the deletion has failed.
    QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
    poll.stop();
    EXPECT_EQ(asked, QStringLiteral("レコードを削除しますか？"));
    EXPECT_EQ(caption, QStringLiteral("確認"));
    ASSERT_EQ(reported.size(), 1u);  // the write failed: reported, the record kept
    EXPECT_EQ(reported[0], QStringLiteral("書き込めません"));
    EXPECT_EQ(data->RecordCount(), 2);
    EXPECT_EQ(grid->View()->model()->rowCount(), 2);
}

}  // namespace
