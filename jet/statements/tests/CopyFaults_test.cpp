// The program's copy (INSERT … SELECT … IN from a Jet file, read on several threads) with each
// call it makes to the file system failing in turn, once or for good with the unsynced data then
// lost as in a crash: the table is always either as before or holds every row, never a part.
#include <gtest/gtest.h>

#include "base/testing/FaultInjectionEnv.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::Env;
using base::FaultInjectionEnv;
using base::Value;

namespace {

const std::u16string kShow = u"SELECT * FROM ParaTest \r\n";

class CopyFaults : public SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        std::vector<std::vector<Value>> rows;
        for (int k = 1; k <= 3000; ++k) rows.push_back(Food(k, u"穀類", u"試験の行", k * 0.5));
        big_ = dir_.path() + "/big.mdb";
        MakeJetFile(big_, u"食品カロリ表", FoodColumns(), rows);
        copy_ =
            u"INSERT INTO ParaTest (番号, 食品群, 食品名, キロカロリ) \r\n"
            u"SELECT 番号, 食品群, 食品名, キロカロリ \r\n"
            u"FROM 食品カロリ表" +
            In(big_) + u"\r\n";
        Ok(u"INSERT INTO ParaTest VALUES (-1, '既存', '残る行', 1.5)");
        before_ = Rows(kShow);
    }

    // Runs the copy with call `n` failing; checks the table and puts it back as before.
    void RunWithFault(std::int64_t n, bool crash, std::int64_t* calls) {
        FaultInjectionEnv env(Env::Default());
        bool copied = false;
        {
            auto session = MakeJetSession(&env, {data_, false});
            env.FailAt(n, crash);
            copied = Exec(copy_, session.get()).ok();
            *calls = env.calls();
            if (!env.fault_hit()) {
                ASSERT_TRUE(copied);
            }
        }
        if (crash) {
            ASSERT_TRUE(env.DropUnsyncedData().ok());
        }
        const auto after = Rows(kShow);  // through the plain file system, rolled back if need be
        if (after.size() == before_.size()) {
            EXPECT_EQ(after, before_);
            EXPECT_FALSE(copied && !crash) << "a copy reported done left no rows";
            return;
        }
        ASSERT_EQ(after.size(), before_.size() + 3000) << "a part of the rows was left";
        EXPECT_EQ(after[3000], (provider::Row{Value::Int(3000), Value::Text(u"穀類"),
                                              Value::Text(u"試験の行"), Value::Double(1500)}));
        Ok(u"DELETE FROM ParaTest");
        Ok(u"INSERT INTO ParaTest VALUES (-1, '既存', '残る行', 1.5)");
    }

    void RunLoop(bool crash) {
        std::int64_t total = 0;
        RunWithFault(0, crash, &total);  // no fault: how many calls the copy makes
        ASSERT_GT(total, 10);
        for (std::int64_t n = 1; n <= total; ++n) {
            SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(total));
            std::int64_t calls = 0;
            RunWithFault(n, crash, &calls);
            if (HasFatalFailure()) return;
        }
    }

    std::string big_;
    std::u16string copy_;
    std::vector<provider::Row> before_;
};

TEST_F(CopyFaults, EachCallFailingOnce) { RunLoop(false); }

TEST_F(CopyFaults, EachCallCrashing) { RunLoop(true); }

}  // namespace
}  // namespace jet::testing
