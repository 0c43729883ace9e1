// The copy's runner set to each number of threads, where threads start and where none can:
// threaded (pieces of the Jet table read, converted and encoded by workers) and in line
// (everything on the statement's own thread: on one processor, for a source of long values, or
// for a small table). Every setting gives the same rows, and the same failure with the same row
// number, leaving the table as it was.
#include <gtest/gtest.h>

#include "base/testing/DenyingEnv.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::FromUtf8;
using base::ToUtf8;
using base::Value;

namespace {

// Enough for the workers: a smaller table is copied in line.
constexpr int kRows = 20000;
const std::u16string kShow = u"SELECT * FROM ParaTest";

struct Strategy {
    const char* name;
    int processors;                   // what the Env says the process may use
    const char16_t* name_column;      // copied into 食品名: the Text column, or the Memo one
    int starts_with, starts_without;  // threads asked for, with threads and without (-1: several)
};

const Strategy kStrategies[] = {
    {"threaded", 4, u"食品名", -1, 1},
    {"long values, in line", 4, u"メモ", 0, 0},
    {"one processor, in line", 1, u"食品名", 0, 0},
};

class CopyStrategies : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        Ok(u"INSERT INTO ParaTest VALUES (-1, '既存', '残る行', 1.5)");
        before_ = Rows(kShow);
    }

    // A Jet file of `count` rows whose 食品名 and メモ hold the same text; `change` alters them.
    std::string Source(const std::string& name,
                       const std::function<void(int k, std::vector<Value>& row)>& change,
                       int count = kRows) {
        std::vector<mkmdb::ColumnSpec> columns = FoodColumns();
        columns.push_back({u"メモ", mkmdb::JetType::kMemo, 0});
        std::vector<std::vector<Value>> rows;
        for (int k = 1; k <= count; ++k) {
            std::vector<Value> row =
                Food(k, u"穀類", FromUtf8("食品 " + std::to_string(k)), k * 0.5);
            row.push_back(row[2]);
            if (change) change(k, row);
            rows.push_back(std::move(row));
        }
        const std::string path = dir_.path() + "/" + name + ".mdb";
        MakeJetFile(path, u"食品カロリ表", columns, rows);
        return path;
    }

    struct Outcome {
        std::string error;  // empty when the copy went through
        std::vector<provider::Row> rows;
        bool operator==(const Outcome& o) const { return error == o.error && rows == o.rows; }
    };

    Outcome Copy(const Strategy& s, bool threads, const std::string& jet) {
        DenyingEnv env;
        env.no_threads = !threads;
        env.processors = s.processors;
        Outcome out;
        {
            auto session = MakeJetSession(&env, {data_, false});
            auto r = Exec(
                u"INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) SELECT 番号, 食品群, " +
                    std::u16string(s.name_column) + u", キロカロリ FROM 食品カロリ表" + In(jet),
                session.get());
            if (!r.ok()) out.error = r.status().message();
        }
        const int want = threads ? s.starts_with : s.starts_without;
        if (want >= 0) {
            EXPECT_EQ(env.thread_starts.load(), want);
        } else {
            EXPECT_GT(env.thread_starts.load(), 1);
        }
        out.rows = Rows(kShow);
        if (out.error.empty()) {
            Ok(u"DELETE FROM ParaTest");
            Ok(u"INSERT INTO ParaTest VALUES (-1, '既存', '残る行', 1.5)");
        }
        return out;
    }

    std::vector<provider::Row> before_;
};

TEST_F(CopyStrategies, EverySettingGivesTheSameRowsAndErrors) {
    struct Input {
        const char* what;
        std::string jet;
        const char* error_names;  // what the message must hold; null when the copy goes through
    };
    const Input inputs[] = {
        {"every row fits", Source("clean", nullptr), nullptr},
        {"a character code page 932 lacks at row 1234",
         Source("lacking",
                [](int k, std::vector<Value>& row) {
                    if (k == 1234) row[2] = row[4] = Value::Text(u"caf\u00e9");
                }),
         "1234 行目"},
        {"the key of row 2000 repeated",
         Source("repeated",
                [](int k, std::vector<Value>& row) {
                    if (k == 2000) row[0] = Value::Int(1999);
                }),
         "行 2000"},
    };
    for (const Input& in : inputs) {
        SCOPED_TRACE(in.what);
        std::optional<Outcome> first;
        for (const Strategy& s : kStrategies) {
            for (bool threads : {true, false}) {
                SCOPED_TRACE(std::string(s.name) + (threads ? "" : ", no thread starts"));
                const Outcome got = Copy(s, threads, in.jet);
                if (!first) {
                    first = got;
                    if (in.error_names == nullptr) {
                        EXPECT_EQ(got.error, "");
                        ASSERT_EQ(got.rows.size(), before_.size() + kRows);
                        EXPECT_EQ(
                            got.rows[kRows],
                            (provider::Row{Value::Int(kRows), Value::Text(u"穀類"),
                                           Value::Text(u"食品 20000"), Value::Double(10000)}));
                    } else {
                        EXPECT_NE(got.error.find(in.error_names), std::string::npos) << got.error;
                        EXPECT_EQ(got.rows, before_);
                    }
                }
                EXPECT_EQ(got, *first) << got.error;
            }
        }
    }
}

// Threads cost more than they save on a small table: it is copied on the statement's thread
// even where processors are free, with or without long values.
TEST_F(CopyStrategies, ASmallTableStartsNoThread) {
    const std::string jet = Source("small", nullptr, 1000);
    for (const char16_t* column : {u"食品名", u"メモ"}) {
        SCOPED_TRACE(ToUtf8(column));
        DenyingEnv env;
        env.processors = 8;
        auto session = MakeJetSession(&env, {data_, false});
        auto r =
            Exec(u"INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) SELECT 番号, 食品群, " +
                     std::u16string(column) + u", キロカロリ FROM 食品カロリ表" + In(jet),
                 session.get());
        ASSERT_TRUE(r.ok()) << r.status().message();
        EXPECT_EQ(env.thread_starts.load(), 0);
        EXPECT_EQ(Rows(kShow).size(), before_.size() + 1000);
        Ok(u"DELETE FROM ParaTest");
        Ok(u"INSERT INTO ParaTest VALUES (-1, '既存', '残る行', 1.5)");
    }
}

}  // namespace
}  // namespace jet::testing
