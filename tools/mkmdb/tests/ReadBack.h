// ReadBack: for the writer's tests, every row of a table of a written file as the project's own
// reader returns it (test failures recorded on the way).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Env.h"
#include "jet/mdb/MdbDatabase.h"

namespace mkmdb {

inline std::vector<std::vector<base::Value>> ReadBack(const std::string& path,
                                                      const std::u16string& table, int columns) {
    std::vector<std::vector<base::Value>> rows;
    auto db = jet::mdb::Database::Open(base::Env::Default(), path);
    EXPECT_TRUE(db.ok()) << db.status().message();
    if (!db.ok()) return rows;
    std::vector<int> all;
    for (int i = 0; i < columns; ++i) all.push_back(i);
    auto cursor = (*db)->Scan(table, all);
    EXPECT_TRUE(cursor.ok()) << cursor.status().message();
    if (!cursor.ok()) return rows;
    std::vector<base::Value> row;
    while (true) {
        auto more = (*cursor)->Next(row);
        EXPECT_TRUE(more.ok()) << more.status().message();
        if (!more.ok() || !*more) break;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace mkmdb
