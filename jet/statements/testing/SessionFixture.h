// Shared set-up of the session tests: a temporary folder with a Paradox folder "Data" holding
// ParaTest, a Jet file written with the project's Jet writer, and helpers to run statements.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "base/testing/TempDir.h"
#include "jet/statements/internal/JetSession.h"
#include "tools/mkmdb/JetWriter.h"

namespace jet::testing {

using base::testing::TempDir;

// Writes a Jet 4 file with one table.
inline void MakeJetFile(const std::string& path, const std::u16string& table,
                        const std::vector<mkmdb::ColumnSpec>& columns,
                        const std::vector<std::vector<base::Value>>& rows) {
    mkmdb::WriterOptions options;
    options.overwrite = true;
    auto w = mkmdb::JetWriter::Create(base::Env::Default(), path, options);
    ASSERT_TRUE(w.ok()) << w.status().message();
    ASSERT_TRUE((*w)->AddTable(table, columns).ok());
    for (const auto& row : rows) {
        base::Status s = (*w)->AddRow(row);
        ASSERT_TRUE(s.ok()) << s.message();
    }
    base::Status s = (*w)->Commit();
    ASSERT_TRUE(s.ok()) << s.message();
}

// The four columns of the food table as the program copies them.
inline std::vector<mkmdb::ColumnSpec> FoodColumns() {
    return {{u"番号", mkmdb::JetType::kLong, 0},
            {u"食品群", mkmdb::JetType::kText, 20},
            {u"食品名", mkmdb::JetType::kText, 40},
            {u"キロカロリ", mkmdb::JetType::kDouble, 0}};
}

inline std::vector<base::Value> Food(std::int64_t id, std::u16string group, std::u16string name,
                                     double kcal) {
    return {base::Value::Int(id), base::Value::Text(std::move(group)),
            base::Value::Text(std::move(name)), base::Value::Double(kcal)};
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data_ = dir_.path() + "/Data";
        std::filesystem::create_directory(data_);
        jet_ = dir_.path() + "/ForExport.mdb";
        MakeJetFile(jet_, u"食品カロリ表", FoodColumns(),
                    {Food(1, u"穀類", u"精白米", 342),
                     Food(2, u"いも及びでん粉類", u"じゃがいも（蒸し）", 84),
                     Food(3, u"し好飲料類", u"\"緑茶\" 'せん茶'", 2.5)});
        session_ = MakeJetSession(base::Env::Default(), {data_, false});
        Ok(u"CREATE TABLE ParaTest (番号 LONG NOT NULL, 食品群 TEXT(20), 食品名 TEXT(40), "
           u"キロカロリ DOUBLE, CONSTRAINT PrimaryKey PRIMARY KEY (番号))");
    }

    base::Result<provider::CommandResult> Exec(
        std::u16string_view text, provider::ISession* s = nullptr,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(30'000)) {
        provider::CommandOptions o;
        o.timeout = timeout;
        return (s ? s : session_.get())->Execute(text, o);
    }

    std::int64_t Ok(std::u16string_view text) {
        auto r = Exec(text);
        EXPECT_TRUE(r.ok()) << base::ToUtf8(text) << ": " << r.status().message();
        return r.ok() ? r->rows_affected : -2;
    }

    // The rows of a statement; read once row by row and once a few rows a call, which must give
    // the same rows and bookmarks.
    std::vector<provider::Row> Rows(std::u16string_view text, provider::ISession* s = nullptr) {
        std::vector<provider::Row> rows;
        std::vector<provider::Bookmark> marks;
        auto r = Exec(text, s);
        EXPECT_TRUE(r.ok()) << base::ToUtf8(text) << ": " << r.status().message();
        if (!r.ok() || !r->rowset) return rows;
        provider::Row row;
        provider::Bookmark bm = 0;
        while (true) {
            auto more = r->rowset->Next(row, bm);
            EXPECT_TRUE(more.ok()) << more.status().message();
            if (!more.ok() || !*more) break;
            rows.push_back(row);
            marks.push_back(bm);
        }
        auto again = Exec(text, s);
        if (!again.ok() || !again->rowset) {
            ADD_FAILURE() << base::ToUtf8(text) << ": a second run gave no rows";
            return rows;
        }
        std::vector<provider::Row> batched, batch(2);
        std::vector<provider::Bookmark> batched_marks, batch_marks(2);
        for (std::size_t n = batch.size(); n == batch.size();) {
            const base::Status read = again->rowset->NextRows(batch, batch_marks, n);
            EXPECT_TRUE(read.ok()) << read.message();
            batched.insert(batched.end(), batch.begin(), batch.begin() + static_cast<long>(n));
            batched_marks.insert(batched_marks.end(), batch_marks.begin(),
                                 batch_marks.begin() + static_cast<long>(n));
            if (!read.ok()) break;
        }
        EXPECT_EQ(batched, rows) << base::ToUtf8(text);
        EXPECT_EQ(batched_marks, marks) << base::ToUtf8(text);
        return rows;
    }

    // Reads the rest of `rowset`'s rows, with their bookmarks.
    static void ReadRest(provider::IRowset& rowset, std::vector<provider::Row>& rows,
                         std::vector<provider::Bookmark>& bookmarks) {
        provider::Row row;
        provider::Bookmark bm = 0;
        while (true) {
            auto more = rowset.Next(row, bm);
            ASSERT_TRUE(more.ok()) << more.status().message();
            if (!*more) return;
            rows.push_back(row);
            bookmarks.push_back(bm);
        }
    }

    // The IN clause naming the Jet file.
    std::u16string In(const std::string& path) const {
        return u" IN \"" + base::FromUtf8(path) + u"\"";
    }

    TempDir dir_;
    std::string data_;
    std::string jet_;
    std::unique_ptr<provider::ISession> session_;
};

}  // namespace jet::testing
