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
    // Counts the table locks taken (each a byte-range lock on an open .DB).
    base::Result<std::unique_ptr<base::File>> Open(const std::string& p,
                                                   base::OpenMode m) override {
        auto f = DenyingEnv::Open(p, m);
        if (!f.ok()) return f;
        return std::unique_ptr<base::File>(new Counted(std::move(*f), &locks));
    }

  private:
    class Counted final : public base::File {
      public:
        Counted(std::unique_ptr<base::File> f, std::atomic<int>* locks)
            : File(f->path()), f_(std::move(f)), locks_(locks) {}
        base::Status ReadAt(std::uint64_t o, void* b, std::size_t n, std::size_t* got) override {
            return f_->ReadAt(o, b, n, got);
        }
        base::Status WriteAt(std::uint64_t o, const void* b, std::size_t n) override {
            return f_->WriteAt(o, b, n);
        }
        base::Status Size(std::uint64_t* s) override { return f_->Size(s); }
        base::Status Truncate(std::uint64_t s) override { return f_->Truncate(s); }
        base::Status Sync() override { return f_->Sync(); }
        void StartWriteBack(std::uint64_t o, std::uint64_t n) override { f_->StartWriteBack(o, n); }
        base::Result<base::FileId> Id() override { return f_->Id(); }
        base::Result<base::FileInfo> Info() override { return f_->Info(); }
        base::Status Lock(std::uint64_t o, std::uint64_t n, base::LockKind k, int t) override {
            ++*locks_;
            return f_->Lock(o, n, k, t);
        }
        void Unlock(std::uint64_t o, std::uint64_t n) override { f_->Unlock(o, n); }
        base::Status ShareAccess(const base::FileInfo& like) override {
            return f_->ShareAccess(like);
        }

      private:
        std::unique_ptr<base::File> f_;
        std::atomic<int>* locks_;
    };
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
