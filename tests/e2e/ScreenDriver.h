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

#include "app/Unit1.h"
#include "app/testing/ProgramWindow.h"
#include "base/testing/Csv.h"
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

}  // namespace e2e
