// The table behind an updatable rowset, kept from one row change to the next: each change after
// the first costs only its own write (one lock, and fewer folder listings than the first change,
// which opened the table), instead of opening the table again; no lock is held between changes,
// so another session writes in between; and a table rebuilt with other columns in between is
// reported as such, not written as before.
#include <gtest/gtest.h>

#include <atomic>

#include "base/testing/DenyingEnv.h"
#include "jet/statements/testing/SessionFixture.h"

namespace jet::testing {
using base::Code;
using base::Value;

namespace {

class CountingEnv : public DenyingEnv {
  public:
    std::atomic<int> listings{0}, locks{0};
    base::Result<std::vector<std::string>> ListDir(const std::string& d) override {
        ++listings;
        return DenyingEnv::ListDir(d);
    }
    base::Result<std::unique_ptr<base::FileLock>> Lock(const std::string& p, base::LockKind k,
                                                       int t) override {
        ++locks;
        return DenyingEnv::Lock(p, k, t);
    }
};

TEST_F(SessionTest, RowChangesKeepTheirTableBetweenChanges) {
    Ok(u"INSERT INTO ParaTest SELECT * FROM 食品カロリ表" + In(jet_));
    CountingEnv env;
    auto session = MakeJetSession(&env, {data_, false});
    auto r = Exec(u"SELECT * FROM ParaTest", session.get());
    ASSERT_TRUE(r.ok());
    std::vector<provider::Row> rows;
    std::vector<provider::Bookmark> bms;
    ReadRest(*r->rowset, rows, bms);
    ASSERT_EQ(rows.size(), 3u);
    provider::IRowChange* change = r->rowset->RowChange();
    ASSERT_NE(change, nullptr);

    int first_listings = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE("change " + std::to_string(k + 1));
        provider::Row edited = rows[k];
        edited[3] = Value::Double(static_cast<double>(k) + 0.5);
        env.listings = 0;
        env.locks = 0;
        auto up = change->UpdateRow(bms[k], rows[k], edited);
        ASSERT_TRUE(up.ok()) << up.status().message();
        bms[k] = *up;
        rows[k] = edited;
        EXPECT_EQ(env.locks.load(), k == 0 ? 2 : 1);  // the open's, and the write's
        if (k == 0) {
            first_listings = env.listings.load();
        } else {
            EXPECT_LT(env.listings.load(), first_listings);
        }
        // Nothing is held between changes: another session writes at once.
        Ok(u"INSERT INTO ParaTest VALUES (" + base::FromUtf8(std::to_string(100 + k)) +
           u", '藻類', 'ひじき', 149)");
    }
    EXPECT_EQ(Rows(u"SELECT * FROM ParaTest").size(), 6u);

    // Rebuilt with other columns between two changes: reported, and nothing written.
    Ok(u"DROP TABLE ParaTest");
    Ok(u"CREATE TABLE ParaTest (番号 LONG NOT NULL, 名前 TEXT(20), CONSTRAINT PrimaryKey PRIMARY "
       u"KEY (番号))");
    Ok(u"INSERT INTO ParaTest VALUES (1, '米')");
    provider::Row edited = rows[0];
    edited[3] = Value::Double(7);
    auto up = change->UpdateRow(bms[0], rows[0], edited);
    ASSERT_FALSE(up.ok());
    EXPECT_EQ(up.status().code(), Code::kConflict) << up.status().message();
    EXPECT_NE(up.status().message().find("列の構成"), std::string::npos) << up.status().message();
    EXPECT_EQ(Rows(u"SELECT * FROM ParaTest"),
              (std::vector<provider::Row>{{Value::Int(1), Value::Text(u"米")}}));
}

}  // namespace
}  // namespace jet::testing
