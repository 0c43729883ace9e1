// ScreenDriver: what the end-to-end tests of the main window share: the window made as the
// program makes it, real input events through the X server (xdotool), screenshots into the
// artifact folder, the rows of a Paradox file read with pxlib and the rows the grid shows, each
// row as its cells joined by '|'.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <optional>

#include "app/Unit1.h"
#include "app/testing/ProgramWindow.h"
#include "base/testing/Csv.h"
#include "base/testing/DenyingEnv.h"
#include "base/testing/Files.h"
#include "forms/Platform.h"
#include "forms/TApplication.h"
#include "forms/testing/BoxWatcher.h"
#include "tests/support/PxOracle.h"

namespace e2e {

// Makes and shows the main window and waits until it is active and placed; a box shown on the
// way fails the test.
inline void OpenWindow(ProgramWindow& w) {
    w.platform.Application()->CreateForm(w.form);
    ASSERT_TRUE(w.boxes.Boxes().empty()) << w.boxes.Boxes()[0].text.toStdString();
    w.form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form->Widget()));
    QTest::qWait(500);  // the frame is placed and corrected
}

inline QString Env(const char* name) { return QString::fromLocal8Bit(qgetenv(name)); }

// The source rows from the sample's CSV (first line: the column list).
inline QStringList SourceRows(const QString& csvPath) {
    const auto records = base::testing::ParseCsv(base::testing::ReadFile(csvPath.toStdString()));
    QStringList rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        QStringList cells;
        for (const std::string& cell : records[r]) cells << QString::fromStdString(cell);
        rows << cells.join(u'|');
    }
    return rows;
}

// Runs xdotool with `args` and lets the events arrive.
inline void XDo(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
        << args.join(' ').toStdString();
    QTest::qWait(100);
}

inline void ClickAt(QWidget* widget, QPoint local) {
    const QPoint p = widget->mapToGlobal(local);
    XDo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
         QString::number(p.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A click into the part of cell (row, column) in view, after bringing it into view; the cell is
// current then. A wide cell may stay cut off at the right edge.
inline void ClickCell(DBGridView* view, int row, int column) {
    const QModelIndex cell = view->model()->index(row, column);
    view->scrollTo(cell);
    QTest::qWait(100);
    const QPoint in_cell = view->visualRect(cell).intersected(view->viewport()->rect()).center();
    ASSERT_TRUE(view->viewport()->rect().contains(in_cell));
    ClickAt(view->viewport(), in_cell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentIndex() == cell; }, 2000));
}

// Text typed and keys pressed (xdotool's names: "Return", "Down", "ctrl+Delete") as a user would.
inline void Type(const QString& text) {
    XDo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
}
inline void Key(const QString& key) { XDo({QStringLiteral("key"), key}); }

inline void Screenshot(const QString& name) {
    const QString dir = Env("J2P_E2E_ARTIFACTS");
    QDir().mkpath(dir);
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + u'/' + name, "PNG");
}

// The rows of a Paradox table file, read with pxlib; `error` receives pxlib's complaint.
inline QStringList FileRows(const QString& path, QString* error = nullptr) {
    const PxTable table = ReadTableWithPxlib(path.toStdString());
    if (error) *error = QString::fromStdString(table.error);
    QStringList rows;
    for (const auto& row : table.rows) {
        QStringList cells;
        for (const auto& cell : row) cells << QString::fromStdString(cell.value_or(""));
        rows << cells.join(u'|');
    }
    return rows;
}

inline QStringList GridRows(TForm1* form) {
    const DBGridModel& m = form->DBGrid1->View()->Model();
    QStringList rows;
    if (!m.ShowsRecords()) return rows;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c) cells << m.index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// Rows (cells joined by '|') with the cell (row, column) set to value.
inline QStringList WithCell(QStringList rows, int row, int column, const QString& value) {
    QStringList cells = rows[row].split(u'|');
    cells[column] = value;
    rows[row] = cells.join(u'|');
    return rows;
}

// The main window opened as the program opens it, from bin/ of the working folder that
// commands_e2e.sh prepared (J2P_E2E_WORK), with the rows of the sample it was made from
// (J2P_E2E_SOURCE). Skipped without that folder or a real X server.
class ProgramOnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (work.isEmpty() || QGuiApplication::platformName() != QStringLiteral("xcb")) {
            GTEST_SKIP() << "needs the X server and folder prepared by commands_e2e.sh";
        }
        source = SourceRows(Env("J2P_E2E_SOURCE"));
        ASSERT_GT(source.size(), 100);
        in_bin_.emplace((work + QStringLiteral("/bin")).toStdString());
        window.emplace();
        ASSERT_NO_FATAL_FAILURE(OpenWindow(*window));
        Form1 = window->form;
    }

    const QString work = Env("J2P_E2E_WORK");
    const QString table = work + QStringLiteral("/Data/ParaTest.DB");
    QStringList source;
    std::optional<ScopedChdir> in_bin_;  // entered before the window is made, left after it goes
    std::optional<ProgramWindow> window;
    TForm1* Form1 = nullptr;
};

}  // namespace e2e
