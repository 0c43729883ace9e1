// The copy's runner on its own, over the pieces of a Jet table: every row once, in the source's
// order, whatever the number of workers and the size of the pieces; a refused row, whether the
// conversion or the appender refuses it, stops the copy with its own number, after the rows
// before it, however the work was cut.
#include "jet/statements/internal/CopyRunner.h"

#include <gtest/gtest.h>

#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::Env;
using base::Result;
using base::Status;
using base::Value;

using base::testing::TempDir;
namespace {

constexpr int kRows = 2500;

class CopyRunnerTest : public ::testing::Test {
  protected:
    // A Jet table T of kRows food rows, row `at` changed by `change`.
    void MakeSource(int at = 0, int column = 0, Value value = Value::Null()) {
        std::vector<std::vector<Value>> rows;
        for (int k = 1; k <= kRows; ++k) rows.push_back(Food(k, u"穀類", u"米", k * 0.25));
        if (at > 0)
            rows[static_cast<std::size_t>(at - 1)][static_cast<std::size_t>(column)] = value;
        jet_ = dir_.path() + "/t.mdb";
        MakeJetFile(jet_, u"T", FoodColumns(), rows);
    }

    // Copies 番号, 食品名 and キロカロリ of T into a new table P (a Short, an Alpha(20) and a
    // Number, no key) on `workers` workers, pieces of `pages` pages; the 番号 of P's rows, or
    // the failure.
    Result<std::vector<std::int64_t>> Copy(int workers, std::uint32_t pages) {
        paradox::TableSchema schema;
        schema.code_page = 932;
        schema.fields = {{u"番号", paradox::FieldType::kShort, 2},
                         {u"食品名", paradox::FieldType::kAlpha, 20},
                         {u"キロカロリ", paradox::FieldType::kNumber, 8}};
        const std::string dir = dir_.path() + "/" + std::to_string(++copies_);
        std::filesystem::create_directory(dir);
        RETURN_IF_ERROR(paradox::Table::Create(Env::Default(), dir, u"P", schema));
        ASSIGN_OR_RETURN(auto table, paradox::Table::Open(Env::Default(), dir, u"P",
                                                          paradox::Table::Access::kWrite));
        ASSIGN_OR_RETURN(CopyPlan plan, PlanCopy(table->schema(), u"P", {0, 1, 2}, nullptr));
        ASSIGN_OR_RETURN(auto db, mdb::Database::Open(Env::Default(), jet_));
        ASSIGN_OR_RETURN(auto scan, db->ScanInPieces(u"T", {0, 2, 3}, pages));
        EXPECT_GE(scan->piece_count(), 3u);
        std::unique_ptr<CopySource> source = CopySourceOfPieces(std::move(scan));
        ASSIGN_OR_RETURN(auto appender, table->BeginAppend());
        {
            CopyRunner runner(plan, *source, *appender, *Env::Default(), workers);
            Deadline deadline(std::chrono::milliseconds(0));
            RETURN_IF_ERROR(runner.Run(deadline, 0));
        }
        RETURN_IF_ERROR(appender->Commit());
        appender.reset();
        ASSIGN_OR_RETURN(auto cursor, table->Scan());
        std::vector<std::int64_t> ids;
        paradox::Record row;
        paradox::Bookmark bm;
        while (true) {
            ASSIGN_OR_RETURN(bool more, cursor->Next(row, bm));
            if (!more) return ids;
            ids.push_back(row[0].i);
        }
    }

    TempDir dir_;
    std::string jet_;
    int copies_ = 0;
};

TEST_F(CopyRunnerTest, EveryRowOnceInOrderHoweverTheWorkIsCut) {
    MakeSource();
    std::vector<std::int64_t> want;
    for (int k = 1; k <= kRows; ++k) want.push_back(k);
    for (int workers : {1, 3, 8}) {
        for (std::uint32_t pages : {1u, 2u, 8u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(pages) + " pages");
            auto ids = Copy(workers, pages);
            ASSERT_TRUE(ids.ok()) << ids.status().message();
            EXPECT_EQ(*ids, want);
        }
    }
}

TEST_F(CopyRunnerTest, ARefusedRowStopsTheCopyWithItsNumber) {
    struct Case {
        const char* what;
        int column;  // of the food row
        Value value;
        const char* names;  // what the message holds beside the number
    };
    const Case cases[] = {
        {"a key past a Short, refused by the conversion", 0, Value::Int(40000), "32767"},
        {"a text too long, refused by the conversion", 2, Value::Text(u"一二三四五六七八九十a"),
         "上限 20 バイト"},
        {"a character the code page lacks, refused by the appender", 2, Value::Text(u"caf\u00e9"),
         "U+00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeSource(1234, c.column, c.value);
        for (int workers : {1, 4}) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            auto ids = Copy(workers, 1);
            ASSERT_FALSE(ids.ok());
            const std::string& m = ids.status().message();
            EXPECT_NE(m.find("1234 行目"), std::string::npos) << m;
            EXPECT_NE(m.find(c.names), std::string::npos) << m;
        }
    }
}

}  // namespace
}  // namespace jet::testing
