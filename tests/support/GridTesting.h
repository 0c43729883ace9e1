// Helpers of the grid tests: the application object, the table they edit (ParaTest in a folder
// of its own: an autoincrement number, a name, a memo and a number of calories), the connection
// text that opens the folder, and an answer to the next modal box.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

#include "jet/paradox/ParadoxTable.h"

// A Paradox table ParaTest of `schema` in dir, holding rows.
inline void MakeTable(const std::string& dir, const jet::paradox::TableSchema& schema,
                      const std::vector<jet::paradox::Record>& rows) {
    base::Env* env = base::Env::Default();
    ASSERT_TRUE(jet::paradox::Table::Create(env, dir, u"ParaTest", schema).ok());
    auto table =
        jet::paradox::Table::Open(env, dir, u"ParaTest", jet::paradox::Table::Access::kWrite);
    ASSERT_TRUE(table.ok());
    auto append = (*table)->BeginAppend();
    ASSERT_TRUE(append.ok());
    for (const auto& r : rows) ASSERT_TRUE((*append)->Add(r).ok());
    ASSERT_TRUE((*append)->Commit().ok());
}

// A Paradox table ParaTest: an autoincrement number, a name, a memo and a number of calories.
inline void MakeTable(const std::string& dir, const std::vector<jet::paradox::Record>& rows) {
    jet::paradox::TableSchema schema;
    schema.fields = {{u"番号", jet::paradox::FieldType::kAutoIncrement, 4},
                     {u"食品名", jet::paradox::FieldType::kAlpha, 20},
                     {u"メモ", jet::paradox::FieldType::kMemo, 11},
                     {u"キロカロリ", jet::paradox::FieldType::kLong, 4}};
    MakeTable(dir, schema, rows);
}

inline QString ConnectionText(const std::string& dir, const char* mode = "ReadWrite") {
    return QStringLiteral(
               "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
               "Extended Properties=\"Paradox 5.x;\";Mode=%2")
        .arg(QString::fromStdString(dir), QString::fromUtf8(mode));
}

inline QApplication* App() {
    static int argc = 1;
    static char name[] = "forms_grid_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Clicks the button with `text` in the next modal box and records the box's message.
inline void AnswerNextBox(const QString& text, QString* message) {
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
