// Test fixture: a temporary Paradox folder holding one table made by our engine, the connection
// text that opens it, and an independent read of the table file with pxlib.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "base/testing/DenyingEnv.h"
#include "jet/paradox/ParadoxTable.h"
#include "tests/support/PxOracle.h"

struct ParadoxFolder {
    TempDir tmp;
    std::string data = tmp.Sub("Data");
    QString text = QStringLiteral(
                       "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
                       "Extended Properties=\"Paradox 5.x;\"")
                       .arg(QString::fromStdString(data));
    std::u16string table;

    // `key_fields`: the leading fields that form the primary key (0: none).
    ParadoxFolder(std::u16string name, std::vector<jet::paradox::FieldDef> fields,
                  const std::vector<jet::paradox::Record>& rows, int key_fields = 0)
        : table(std::move(name)) {
        using namespace jet::paradox;
        TableSchema schema;
        schema.fields = std::move(fields);
        schema.key_fields = key_fields;
        base::Env* env = base::Env::Default();
        if (!Table::Create(env, data, table, schema).ok()) return;
        auto t = Table::Open(env, data, table, Table::Access::kWrite);
        if (!t.ok()) return;
        auto app = (*t)->BeginAppend();
        if (!app.ok()) return;
        for (const Record& r : rows) {
            if (!(*app)->Add(r).ok()) return;
        }
        (void)(*app)->Commit();
    }

    // The table's rows as pxlib reads them.
    std::vector<std::vector<std::string>> File() const {
        return ReadWithPxlib(data + "/" + QString::fromStdU16String(table).toStdString() + ".DB");
    }
};
