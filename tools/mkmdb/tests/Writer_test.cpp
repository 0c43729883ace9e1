// The writer's own guarantees: nothing is left behind or overwritten when writing fails, and a
// refused row leaves the table readable and whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/testing/Files.h"
#include "base/testing/TempDir.h"
#include "jet/mdb/MdbDatabase.h"
#include "tools/mkmdb/JetWriter.h"
#include "tools/mkmdb/RowEncoder.h"

namespace mkmdb {
namespace {

using base::Value;

// Drives JetWriter through AddTable, AddRow and Commit in temporary folders, then checks the
// returned status codes and what is on disk. The tests cover abandoned and blocked commits,
// refused rows and refused definitions. Each starts from this helper, which records a test failure
// and returns null if the writer can't be created.
std::unique_ptr<JetWriter> Writer(const std::string& path, int version = 4) {
    WriterOptions o;
    o.version = version;
    auto w = JetWriter::Create(base::Env::Default(), path, o);
    EXPECT_TRUE(w.ok()) << w.status().message();
    return w.ok() ? std::move(w).value() : nullptr;
}

TEST(JetWriterTest, LeavesNothingBehindAndOverwritesNothing) {
    base::testing::TempDir dir;
    const std::string path = dir.File("a.mdb");
    {
        auto w = Writer(path);
        ASSERT_TRUE(w->AddTable(u"t", {{u"n", JetType::kLong}}).ok());
        ASSERT_TRUE(w->AddRow({Value::Int(1)}).ok());
    }  // destroyed before Commit
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".mkmdb-part"));

    // A file that appears while the writer works is not replaced.
    auto w = Writer(path);
    ASSERT_TRUE(w->AddTable(u"t", {{u"n", JetType::kLong}}).ok());
    base::testing::WriteFile(path, "someone else's");
    const base::Status s = w->Commit();
    EXPECT_EQ(s.code(), base::Code::kInvalidArgument);
    EXPECT_NE(s.message().find(path), std::string::npos);
    w.reset();
    EXPECT_EQ(base::testing::ReadFile(path), "someone else's");
    EXPECT_FALSE(std::filesystem::exists(path + ".mkmdb-part"));
}

TEST(JetWriterTest, RefusedRowsLeaveTheTableWhole) {
    for (int version : {3, 4}) {
        SCOPED_TRACE("Jet " + std::to_string(version));
        base::testing::TempDir dir;
        const std::string path = dir.File("a.mdb");
        auto w = Writer(path, version);
        std::vector<ColumnSpec> cols = {{u"n", JetType::kLong}, {u"m", JetType::kMemo}};
        for (int k = 0; k < 16; ++k) {
            cols.push_back({u"t" + base::FromUtf8(std::to_string(k)), JetType::kText, 255});
        }
        ASSERT_TRUE(w->AddTable(u"wide", cols).ok());
        std::vector<Value> row(cols.size(), Value::Null());
        row[0] = Value::Int(1);
        row[1] = Value::Text(std::u16string(3000, u'x'));  // would go to a long-value page
        for (std::size_t k = 2; k < cols.size(); ++k)
            row[k] = Value::Text(std::u16string(255, u'y'));
        std::size_t failed = 0;
        base::Status too_long = w->AddRow(row, &failed);
        EXPECT_EQ(too_long.code(), base::Code::kTooLong) << too_long.message();
        EXPECT_EQ(failed, RowEncoder::kNoColumn);

        row[2] = Value::Int(5);  // a number into a Text column
        base::Status mismatch = w->AddRow(row, &failed);
        EXPECT_EQ(mismatch.code(), base::Code::kTypeMismatch);
        EXPECT_EQ(failed, 2u);
        EXPECT_NE(mismatch.message().find("t0"), std::string::npos) << mismatch.message();

        EXPECT_EQ(w->AddRow({Value::Int(1)}).code(), base::Code::kCountMismatch);

        std::vector<Value> fine(cols.size(), Value::Null());
        fine[0] = Value::Int(2);
        fine[1] = Value::Text(u"kept");
        ASSERT_TRUE(w->AddRow(fine).ok());
        EXPECT_EQ(w->row_count(), 1u);
        ASSERT_TRUE(w->Commit().ok());

        auto db = jet::mdb::Database::Open(base::Env::Default(), path);
        ASSERT_TRUE(db.ok()) << db.status().message();
        auto cursor = (*db)->Scan(u"wide", {0, 1});
        ASSERT_TRUE(cursor.ok()) << cursor.status().message();
        std::vector<Value> got;
        ASSERT_TRUE(*(*cursor)->Next(got));
        EXPECT_EQ(got[0], Value::Int(2));
        EXPECT_EQ(got[1], Value::Text(u"kept"));
        auto end = (*cursor)->Next(got);
        ASSERT_TRUE(end.ok()) << end.status().message();
        EXPECT_FALSE(*end);
    }
}

TEST(JetWriterTest, RefusesDefinitionsItCannotWrite) {
    base::testing::TempDir dir;
    auto w = Writer(dir.File("a.mdb"));
    std::vector<ColumnSpec> many;
    for (int k = 0; k < 120; ++k) {
        many.push_back(
            {u"列の名前はかなり長いものです" + base::FromUtf8(std::to_string(k)), JetType::kLong});
    }
    ASSERT_TRUE(w->AddTable(u"many", many).ok());
    const base::Status s = w->Commit();
    EXPECT_EQ(s.code(), base::Code::kOutOfRange);
    EXPECT_NE(s.message().find("many"), std::string::npos) << s.message();

    auto w2 = Writer(dir.File("b.mdb"));
    EXPECT_EQ(w2->AddRow({Value::Int(1)}).code(), base::Code::kInvalidArgument);
    EXPECT_EQ(w2->AddTable(u"", {{u"a", JetType::kLong}}).code(), base::Code::kInvalidArgument);
    EXPECT_EQ(w2->AddTable(u"t", {}).code(), base::Code::kInvalidArgument);
    EXPECT_EQ(w2->AddTable(u"t", {{u"a", JetType::kText, 0}}).code(), base::Code::kOutOfRange);
    EXPECT_EQ(w2->AddTable(u"t", {{u"[a]", JetType::kLong}}).code(), base::Code::kInvalidArgument);
}

}  // namespace
}  // namespace mkmdb
