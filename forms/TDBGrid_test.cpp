// The grid component: its defaults, its title font, and the references between the grid, its
// data source and the dataset as components come and go.
#include "forms/TDBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>

#include "db/TADOQuery.h"

namespace {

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
    const DBGridOptions all =
        DBGridOption::kEditing | DBGridOption::kTitles | DBGridOption::kIndicator |
        DBGridOption::kColumnResize | DBGridOption::kColLines | DBGridOption::kRowLines |
        DBGridOption::kTabs | DBGridOption::kConfirmDelete | DBGridOption::kCancelOnExit |
        DBGridOption::kTitleClick | DBGridOption::kTitleHotTrack;
    EXPECT_EQ(grid->Options(), all);
    DBGridView* view = grid->Widget();
    EXPECT_TRUE(view->showGrid());
    EXPECT_TRUE(view->tabKeyNavigation());
    EXPECT_TRUE(view->horizontalHeader()->sectionsClickable());
    EXPECT_EQ(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    view->setFont(font);
    EXPECT_EQ(grid->TitleFont().pixelSize(), 12);  // follows the grid's font until set
    QFont bold = font;
    bold.setBold(true);
    grid->SetTitleFont(bold);
    view->setFont(QFont());
    EXPECT_TRUE(grid->TitleFont().bold());
    EXPECT_EQ(grid->TitleFont().family(), font.family());

    grid->SetOptions(DBGridOption::kTitles);
    EXPECT_FALSE(view->verticalHeader()->isVisibleTo(view));
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST(TDBGridTest, ComponentsGoInAnyOrder) {
    App();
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
            EXPECT_EQ(grid->Widget()->Source(), nullptr);
            EXPECT_EQ(grid->Widget()->model()->rowCount(), 1);
        } else if (order == 1) {
            delete query;
            EXPECT_EQ(source->DataSet(), nullptr);
            EXPECT_EQ(grid->Widget()->model()->columnCount(), 1);
        } else {
            delete grid;
            EXPECT_EQ(source->DataSet(), query);
        }
    }  // the owner destroys the rest
}

}  // namespace
