// GridFixture: what the tests of the grid widget share: a grid in a window over a query whose
// table stands in a temporary folder, and the user's part: clicks and keys on the focused widget,
// text committed as an input method does. The test's SetUp makes the table in dir, opens query,
// gives source its dataset and makes grid in window.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "base/testing/TempDir.h"
#include "db/TADOQuery.h"
#include "forms/TDataSource.h"
#include "forms/internal/DBGridView.h"

// Lets events run until `cond` holds (a cell edit commits through a queued call); fails the test
// after three seconds.
#define WAIT_FOR(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 3000)) << #cond

class GridFixture : public ::testing::Test {
  protected:
    using Rows = std::vector<std::vector<std::string>>;  // a table's rows, each cell as text

    QString Cell(int r, int c) { return grid->model()->index(r, c).data().toString(); }
    // The row indicator's text.
    QString Mark(int r) {
        return grid->model()->headerData(r, Qt::Vertical, Qt::DisplayRole).toString();
    }
    void Click(int r, int c) {
        const QRect rect = grid->visualRect(grid->model()->index(r, c));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), mods);
    }
    // Commits text as an input method does, to the grid (which opens its editor) or over the
    // whole text of the open editor, since Japanese key clicks cannot be synthesised.
    void Commit(const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(target, &ev);
    }

    std::vector<QString> errors;  // the messages of the failures the grid reported
    TempDir dir;
    TComponent owner{nullptr};
    TADOQuery& query = *new TADOQuery(&owner);
    TDataSource& source = *new TDataSource(&owner);
    QWidget window;
    DBGridView* grid = nullptr;
};
