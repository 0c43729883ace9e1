// The threaded stream of the copy on its own: every row once, in the source's order, whatever
// the number of workers and the size of the pieces; a row the workers cannot finish comes to the
// caller as read; and a row that a worker refuses but the caller would take is an error, never a
// silent gap in the copy.
#include "jet/statements/internal/PiecewiseRows.h"

#include <gtest/gtest.h>

#include "jet/paradox/FlippedNumbers.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::Code;
using base::Env;
using base::Result;
using base::Status;
using base::Value;

using base::testing::TempDir;
namespace {

class PiecewiseRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<std::vector<Value>> rows;
        for (int k = 1; k <= 2500; ++k) rows.push_back(Food(k, u"穀類", u"行", k * 0.25));
        jet_ = dir_.path() + "/t.mdb";
        MakeJetFile(jet_, u"T", FoodColumns(), rows);
        ASSERT_TRUE(paradox::Table::Create(Env::Default(), dir_.path(), u"P", Schema()).ok());
        auto t =
            paradox::Table::Open(Env::Default(), dir_.path(), u"P", paradox::Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        table_ = std::move(*t);
        auto app = table_->BeginAppend();
        ASSERT_TRUE(app.ok());
        appender_ = std::move(*app);
    }

    static paradox::TableSchema Schema() {
        paradox::TableSchema s;
        s.fields = {{u"番号", paradox::FieldType::kLong, 4},
                    {u"キロカロリ", paradox::FieldType::kNumber, 8}};
        return s;
    }

    // The rows of the stream: the source's 番号 of each, or -1 for a row handed over unfinished.
    Result<std::vector<std::int64_t>> Run(int workers, std::uint32_t pages,
                                          PiecewiseRows::Convert convert) {
        auto db = mdb::Database::Open(Env::Default(), jet_);
        if (!db.ok()) return db.status();
        ASSIGN_OR_RETURN(auto scan, (*db)->ScanInPieces(u"T", {0, 3}, pages));
        EXPECT_GE(scan->piece_count(), 3u);
        PiecewiseRows rows(
            std::move(scan), 2, 2, std::move(convert), [this] { return appender_->MakeEncoder(); },
            *Env::Default(), workers);
        std::vector<std::int64_t> ids;
        std::vector<Value> record(2);
        PiecewiseRows::Run run;
        while (true) {
            ASSIGN_OR_RETURN(bool more, rows.Next(&run, record));
            if (!more) return ids;
            if (run.records == nullptr) {
                EXPECT_EQ(run.count, 1u);
                ids.push_back(-record[0].i);
                continue;
            }
            EXPECT_GT(run.count, 0u);
            for (std::size_t r = 0; r < run.count; ++r) {
                const std::uint8_t* rec = run.records + r * rows.record_size();
                ids.push_back(paradox::LoadFlippedInt(rec, 4));  // a Long field
            }
        }
    }

    static Status Copy(std::vector<Value>& in, std::int64_t, std::vector<Value>& out) {
        out[0] = in[0];
        out[1] = in[1];
        return Status::Ok();
    }

    TempDir dir_;
    std::string jet_;
    std::unique_ptr<paradox::Table> table_;
    std::unique_ptr<paradox::Appender> appender_;
};

TEST_F(PiecewiseRowsTest, EveryRowOnceInOrderHoweverTheWorkIsCut) {
    std::vector<std::int64_t> want;
    for (int k = 1; k <= 2500; ++k) want.push_back(k);
    for (int workers : {1, 3, 8}) {
        for (std::uint32_t pages : {1u, 2u, 8u}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(pages) + " pages");
            auto ids = Run(workers, pages, Copy);
            ASSERT_TRUE(ids.ok()) << ids.status().message();
            EXPECT_EQ(*ids, want);
        }
    }
}

TEST_F(PiecewiseRowsTest, ARowTheWorkersCannotFinishComesAsReadWithItsNumber) {
    // Row 1234 fails everywhere: the caller gets the rows before it, then the failure with the
    // row's own number.
    auto failing = [](std::vector<Value>& in, std::int64_t n, std::vector<Value>& out) {
        if (in[0].i == 1234) return Status(Code::kTooLong, "行 " + std::to_string(n));
        return Copy(in, n, out);
    };
    auto ids = Run(4, 1, failing);
    ASSERT_FALSE(ids.ok());
    EXPECT_EQ(ids.status().message(), "行 1234");

    // A row refused only on a worker (its number is still unknown there) reaches the caller as
    // read, is converted there, and the stream then stops with an error instead of leaving out
    // the rest of the piece.
    auto only_on_workers = [](std::vector<Value>& in, std::int64_t n, std::vector<Value>& out) {
        if (in[0].i == 700 && n == 0) return Status(Code::kTooLong, "worker");
        return Copy(in, n, out);
    };
    for (int workers : {1, 4}) {
        auto partial = Run(workers, 1, only_on_workers);
        ASSERT_FALSE(partial.ok());
        EXPECT_EQ(partial.status().code(), Code::kInternal) << partial.status().message();
    }
}

}  // namespace
}  // namespace jet::testing
