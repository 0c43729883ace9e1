// Keyed tables: rows kept in key order whatever order they come in (block splits included),
// the .PX in step after every change, duplicate keys refused naming the value, the grid's
// optimistic writes (update and delete by bookmark with the values read) refused with kConflict
// when the row changed or vanished, and tables that other programs stored out of key order read
// as stored but never written; bookmarks that name no row are not followed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::FromUtf8;
using base::Status;

namespace {

using testing::FoodRow;
using testing::TestDir;

std::u16string Name(std::int64_t i) { return FromUtf8("食品" + std::to_string(i)); }

Record Row(std::int64_t i) { return FoodRow(i, u"穀類", Name(i), i * 1.5); }

// Makes ParaTest in `dir` with the food fields, keyed on the first unless `keys` is 0; blocks of
// 1 KiB fill with a few dozen rows, so that short tests split blocks.
bool MakeParaTest(const TestDir& dir, int keys = 1, int block_size = 1024) {
    const auto made = Table::Create(Env::Default(), dir.path(), u"ParaTest",
                                    testing::FoodSchema(keys, block_size));
    EXPECT_TRUE(made.ok());
    return made.ok();
}

std::unique_ptr<Table> OpenWrite(const TestDir& dir) {
    auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
    EXPECT_TRUE(t.ok()) << t.status().message();
    return t.ok() ? std::move(*t) : nullptr;
}

// Appends the rows as one batch, encoded on a thread of their own before they are added, the way
// a copy encodes rows apart from the append: the records between two rows the encoder refuses
// go in as one run.
Status AppendEncoded(Table& t, const std::vector<Record>& rows) {
    ASSIGN_OR_RETURN(auto app, t.BeginAppend());
    std::unique_ptr<RecordEncoder> encoder = app->MakeEncoder();
    if (!encoder) return Status(Code::kUnsupported, "no encoder");
    const std::size_t size = encoder->record_size();
    std::vector<std::uint8_t> bytes(rows.size() * size);
    std::vector<Status> encoded(rows.size());
    std::thread worker([&] {
        for (std::size_t i = 0; i < rows.size(); ++i)
            encoded[i] = encoder->Encode(rows[i], bytes.data() + i * size);
    });
    worker.join();
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j < rows.size() && encoded[j].ok()) ++j;
        if (j > i) {
            RETURN_IF_ERROR(app->AddEncoded(bytes.data() + i * size, j - i));
            i = j;
        } else {
            RETURN_IF_ERROR(app->Add(rows[i++]));
        }
    }
    return app->Commit();
}

std::vector<std::int64_t> Keys(const testing::Rows& rows) {
    std::vector<std::int64_t> k;
    for (const Record& r : rows.rows) k.push_back(r[0].i);
    return k;
}

TEST(Keyed, BatchInAnyOrderComesOutSortedWithIndexInStep) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> keys;
    };
    std::vector<std::int64_t> ascending, descending, shuffled, mixed;
    for (int i = 1; i <= 700; ++i) ascending.push_back(i * 3);
    descending.assign(ascending.rbegin(), ascending.rend());
    shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    mixed = ascending;  // mostly in order, some late arrivals
    for (std::size_t i = 0; i + 10 < mixed.size(); i += 37) std::swap(mixed[i], mixed[i + 10]);
    const std::vector<Case> cases = {{"ascending", ascending},
                                     {"descending", descending},
                                     {"shuffled", shuffled},
                                     {"mixed", mixed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        ASSERT_TRUE(MakeParaTest(dir));
        auto t = OpenWrite(dir);
        // Some rows already there: the batch goes around and between them.
        ASSERT_TRUE(testing::AppendRows(*t, {Row(1), Row(1000), Row(5000)}).ok());
        std::vector<Record> rows;
        for (std::int64_t k : c.keys) rows.push_back(Row(k));
        Status s = testing::AppendRows(*t, rows);
        ASSERT_TRUE(s.ok()) << s.message();
        auto read = testing::ReadAll(*t);
        ASSERT_TRUE(read.ok()) << read.status().message();
        std::vector<std::int64_t> want = c.keys;
        want.insert(want.end(), {1, 1000, 5000});
        std::sort(want.begin(), want.end());
        want.erase(std::unique(want.begin(), want.end()), want.end());
        EXPECT_EQ(Keys(*read), want);
        for (const Record& r : read->rows) EXPECT_TRUE(r == Row(r[0].i));
        testing::ExpectIndexInStep(dir.path(), "ParaTest");
        // Rows out of order are sorted before they go in: the blocks stay (nearly) full.
        std::set<Bookmark> blocks;
        for (Bookmark b : read->bookmarks) blocks.insert(SplitBookmark(b)->block);
        EXPECT_LE(blocks.size(), want.size() / 7 + 5) << "blocks used";
    }
}

TEST(Keyed, LateRowsLandInBlocksAlreadyHandedOverForWriting) {
    // A batch long enough for its new blocks to go out in several gathered writes, then rows
    // that belong in blocks written long ago, in blocks still waiting in the last write, and in
    // the block being filled.
    TestDir dir;
    ASSERT_TRUE(MakeParaTest(dir));
    auto t = OpenWrite(dir);
    std::vector<Record> rows;
    std::vector<std::int64_t> late;
    for (std::int64_t k = 1; k <= 50000; k += 2) {
        rows.push_back(Row(k));
        if (k % 1000 == 1) late.push_back(k + 1);
    }
    late.push_back(49998);
    late.push_back(50000 - 20);
    for (std::int64_t k : late) rows.push_back(Row(k));
    ASSERT_TRUE(testing::AppendRows(*t, rows).ok());
    auto read = testing::ReadAll(*t);
    ASSERT_TRUE(read.ok()) << read.status().message();
    std::vector<std::int64_t> want;
    for (const Record& r : rows) want.push_back(r[0].i);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Keys(*read), want);
    for (const Record& r : read->rows) EXPECT_TRUE(r == Row(r[0].i));
    testing::ExpectIndexInStep(dir.path(), "ParaTest");
}

TEST(Keyed, DuplicateKeyFailsNamingTheValueAndChangesNothing) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> batch;
        const char* row;
    };
    const std::vector<Case> cases = {
        {"against the previous row", {10, 11, 11}, "行 3"},
        {"against a stored row, in order", {20, 21, 30}, "行 3"},
        {"against a stored row, out of order", {40, 5}, "行 2"},
        {"within the late rows", {50, 8, 9, 8}, "行 4"},
        // The first row that repeats a key is named, though a later one is found first.
        {"a late row before one in order", {40, 5, 41, 41}, "行 2"},
        {"a late row before a later key", {40, 30, 5}, "行 2"},
    };
    for (const Case& c : cases) {
        for (bool apart : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (apart ? ", encoded apart" : ""));
            TestDir dir;
            ASSERT_TRUE(MakeParaTest(dir, 1, 4096));
            auto t = OpenWrite(dir);
            ASSERT_TRUE(testing::AppendRows(*t, {Row(5), Row(30)}).ok());
            std::vector<Record> rows;
            for (std::int64_t k : c.batch) rows.push_back(Row(k));
            Status s = apart ? AppendEncoded(*t, rows) : testing::AppendRows(*t, rows);
            EXPECT_EQ(s.code(), Code::kDuplicateKey);
            EXPECT_NE(s.message().find("番号 = "), std::string::npos) << s.message();
            EXPECT_NE(s.message().find(c.row), std::string::npos) << s.message();
            EXPECT_NE(s.message().find("ParaTest"), std::string::npos) << s.message();
            auto read = testing::ReadAll(*t);
            ASSERT_TRUE(read.ok());
            EXPECT_EQ(Keys(*read), (std::vector<std::int64_t>{5, 30}));
        }
    }
}

// Rewrites the records of a table of 1 KiB blocks (7 records each) in another order: `order`
// lists, for each stored place in chain order, the place whose record goes there (a place may
// come twice: its record, key and all, is then stored twice).
void StoreInOrder(const TestDir& dir, const std::vector<int>& order) {
    constexpr int kRecord = 132, kPerBlock = 7;
    auto place = [](int i) {
        return 2048 + static_cast<std::size_t>(i / kPerBlock) * 1024 + 6 +
               (i % kPerBlock) * kRecord;
    };
    const auto old = base::testing::ReadFileBytes(dir.File("ParaTest.DB"));
    auto now = old;
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(place(order[i])), kRecord,
                    now.begin() + static_cast<std::ptrdiff_t>(place(static_cast<int>(i))));
    }
    base::testing::WriteFile(dir.File("ParaTest.DB"), now);
}

TEST(Keyed, ATableStoredOutOfKeyOrderIsReadAsStoredAndNeverWritten) {
    // Other programs write keyed tables without sorting them. Written to, such a table would
    // take a second row of a key it holds, or lose the order of the rows around the new one.
    struct Case {
        const char* what;
        int rows;  // keys 10, 20, 30, ... in key order, before the records are moved
        std::vector<int> order;
        std::vector<std::int64_t> stored;
    };
    const std::vector<Case> cases = {
        {"keys 30, 10, 20 in one block", 3, {2, 0, 1}, {30, 10, 20}},
        {"a block starting below the end of the one before it",
         14,
         {0, 1, 2, 3, 4, 5, 7, 6, 8, 9, 10, 11, 12, 13},
         {10, 20, 30, 40, 50, 60, 80, 70, 90, 100, 110, 120, 130, 140}},
        {"one key stored twice", 3, {0, 0, 2}, {10, 10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        ASSERT_TRUE(MakeParaTest(dir));
        {
            auto t = OpenWrite(dir);
            std::vector<Record> rows;
            for (int i = 1; i <= c.rows; ++i) rows.push_back(Row(10 * i));
            ASSERT_TRUE(testing::AppendRows(*t, rows).ok());
        }
        StoreInOrder(dir, c.order);
        const auto db = base::testing::ReadFileBytes(dir.File("ParaTest.DB"));
        const auto px = base::testing::ReadFileBytes(dir.File("ParaTest.PX"));
        auto t = OpenWrite(dir);
        auto read = testing::ReadAll(*t);
        ASSERT_TRUE(read.ok()) << read.status().message();
        EXPECT_EQ(Keys(*read), c.stored);
        const Record& first = read->rows[0];
        const Bookmark at = read->bookmarks[0];
        const std::vector<std::pair<const char*, Status>> writes = {
            {"insert", t->Insert(Row(15), nullptr).status()},
            {"insert after the last", t->Insert(Row(1000), nullptr).status()},
            {"insert of a stored key", t->Insert(Row(10), nullptr).status()},
            {"batch", testing::AppendRows(*t, {Row(25), Row(2000)})},
            {"update", t->Update(at, first, Row(first[0].i)).status()},
            {"delete", t->Delete(at, first)},
        };
        for (const auto& [what, s] : writes) {
            SCOPED_TRACE(what);
            EXPECT_EQ(s.code(), Code::kCorrupt) << s.message();
            EXPECT_NE(s.message().find("「" + dir.File("ParaTest.DB") + "」"), std::string::npos)
                << s.message();
            EXPECT_NE(s.message().find("キーの順"), std::string::npos) << s.message();
        }
        EXPECT_EQ(base::testing::ReadFileBytes(dir.File("ParaTest.DB")), db);
        EXPECT_EQ(base::testing::ReadFileBytes(dir.File("ParaTest.PX")), px);
    }
}

TEST(Keyed, RecordsEncodedApartAreStoredByteForByteAsAddedOnes) {
    // The same batch, partly out of key order, into two fresh tables: one through Add, one
    // encoded on another thread and added as records. The files must be the same.
    std::vector<Record> rows;
    for (std::int64_t i = 1; i <= 20000; ++i) rows.push_back(Row(i % 97 == 0 ? 40000 - i : i));
    rows.push_back(FoodRow(30000, u"", FromUtf8("ｱｲｳ①\\~"), -0.0));
    rows.push_back(FoodRow(30001, u"食品群の名前です", u"", 1e300));
    TestDir added, apart;
    for (const TestDir* d : {&added, &apart}) {
        ASSERT_TRUE(MakeParaTest(*d, 1, 4096));
    }
    ASSERT_TRUE(testing::AppendRows(*OpenWrite(added), rows).ok());
    Status s = AppendEncoded(*OpenWrite(apart), rows);
    ASSERT_TRUE(s.ok()) << s.message();
    for (const char* file : {"/ParaTest.DB", "/ParaTest.PX"}) {
        SCOPED_TRACE(file);
        const std::string x = base::testing::ReadFile(added.path() + file);
        const std::string y = base::testing::ReadFile(apart.path() + file);
        EXPECT_GT(x.size(), 10000u);
        EXPECT_TRUE(x == y);
    }

    // A value the field cannot hold is refused by the encoder as by Add; tables with fields that
    // are written while encoded (memo, autoincrement) have no encoder.
    auto t = OpenWrite(apart);
    auto app = t->BeginAppend();
    ASSERT_TRUE(app.ok());
    auto encoder = (*app)->MakeEncoder();
    ASSERT_NE(encoder, nullptr);
    std::vector<std::uint8_t> rec(encoder->record_size());
    EXPECT_EQ(encoder->Encode(FoodRow(1, std::u16string(11, u'長'), u"", 1), rec.data()).code(),
              Code::kTooLong);
    EXPECT_EQ(encoder->Encode(FoodRow(1, u"a", FromUtf8("caf\xc3\xa9"), 1), rec.data()).code(),
              Code::kNotRepresentable);
    encoder.reset();
    app->reset();
    for (FieldType extra : {FieldType::kMemo, FieldType::kAutoIncrement}) {
        TableSchema schema = testing::FoodSchema();
        schema.fields.push_back(testing::Field("X", extra, extra == FieldType::kMemo ? 11 : 4));
        TestDir d;
        Status made = Table::Create(Env::Default(), d.path(), u"ParaTest", schema);
        ASSERT_TRUE(made.ok()) << made.message();
        auto other = OpenWrite(d);
        auto batch = other->BeginAppend();
        ASSERT_TRUE(batch.ok());
        EXPECT_EQ((*batch)->MakeEncoder(), nullptr);
    }
}

TEST(Keyed, SingleInsertsSplitBlocksAndKeepOrder) {
    TestDir dir;
    ASSERT_TRUE(MakeParaTest(dir));
    auto t = OpenWrite(dir);
    std::vector<std::int64_t> keys;
    for (int i = 0; i < 120; ++i) keys.push_back((i * 37) % 120);
    for (std::int64_t k : keys) {
        Record stored;
        auto bm = t->Insert(Row(k), &stored);
        ASSERT_TRUE(bm.ok()) << bm.status().message();
        EXPECT_TRUE(stored == Row(k));
    }
    EXPECT_EQ(t->Insert(Row(37), nullptr).status().code(), Code::kDuplicateKey);
    auto read = testing::ReadAll(*t);
    ASSERT_TRUE(read.ok());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(Keys(*read), keys);
    testing::ExpectIndexInStep(dir.path(), "ParaTest");
}

// A bookmark is checked before it is followed: one that names no row of the table (block 0, bits
// above the block's, a block outside the chain, a slot past the block's last record) is never
// read, and the row is found by its key as when it moved.
TEST(Keyed, ABookmarkThatNamesNoRowIsNotFollowed) {
    EXPECT_FALSE(SplitBookmark(0).has_value());
    EXPECT_FALSE(SplitBookmark(MakeBookmark(1, 0) | (Bookmark{1} << 32)).has_value());
    const std::optional<RowPlace> last = SplitBookmark(MakeBookmark(0xFFFF, 0xFFFF));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->block, 0xFFFF);
    EXPECT_EQ(last->slot, 0xFFFF);

    TestDir dir;
    ASSERT_TRUE(MakeParaTest(dir));
    auto t = OpenWrite(dir);
    std::vector<Record> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back(Row(i * 10));
    ASSERT_TRUE(testing::AppendRows(*t, rows).ok());
    auto read = testing::ReadAll(*t);
    ASSERT_TRUE(read.ok());
    const RowPlace first = *SplitBookmark(read->bookmarks[0]);
    const Bookmark forged[] = {
        0,
        read->bookmarks[0] | (Bookmark{1} << 40),
        MakeBookmark(0xFFFF, 0),
        MakeBookmark(first.block, 0xFFFF),
    };
    std::int64_t n = 0;
    for (const Bookmark bm : forged) {
        SCOPED_TRACE(n);
        const Record changed = FoodRow(10, u"野菜", Name(++n), 1.0);
        auto up = t->Update(bm, testing::ReadAll(*t)->rows[0], changed);
        ASSERT_TRUE(up.ok()) << up.status().message();
        EXPECT_EQ(*up, read->bookmarks[0]);
        EXPECT_TRUE(testing::ReadAll(*t)->rows[0] == changed);
    }
    ASSERT_TRUE(t->Delete(MakeBookmark(0xFFFF, 0), testing::ReadAll(*t)->rows[0]).ok());
    EXPECT_EQ(t->row_count(), 29);
}

TEST(Keyed, OptimisticUpdateAndDelete) {
    TestDir dir;
    ASSERT_TRUE(MakeParaTest(dir));
    auto t = OpenWrite(dir);
    std::vector<Record> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back(Row(i * 10));
    ASSERT_TRUE(testing::AppendRows(*t, rows).ok());
    auto read = testing::ReadAll(*t);
    ASSERT_TRUE(read.ok());
    const Bookmark bm5 = read->bookmarks[4];  // key 50
    const Bookmark bm6 = read->bookmarks[5];  // key 60

    // Another writer inserts before them: the bookmarks move, the rows are found by key.
    auto other = OpenWrite(dir);
    ASSERT_TRUE(other->Insert(Row(15), nullptr).ok());
    Record changed = FoodRow(50, u"野菜", u"変更後", 1.0);
    auto up = t->Update(bm5, read->rows[4], changed);
    ASSERT_TRUE(up.ok()) << up.status().message();

    // Updating again with the stale original fails: the row changed since it was read.
    auto again = t->Update(bm5, read->rows[4], FoodRow(50, u"x", u"y", 2.0));
    EXPECT_EQ(again.status().code(), Code::kConflict);
    EXPECT_NE(again.status().message().find("ParaTest"), std::string::npos);

    // A key change moves the row; a change onto an existing key is a duplicate.
    EXPECT_EQ(t->Update(bm6, read->rows[5], Row(70)).status().code(), Code::kDuplicateKey);
    ASSERT_TRUE(t->Update(bm6, read->rows[5], Row(999)).ok());

    // Delete: the vanished row gives kConflict, nothing else is touched.
    ASSERT_TRUE(t->Delete(read->bookmarks[0], read->rows[0]).ok());
    EXPECT_EQ(t->Delete(read->bookmarks[0], read->rows[0]).code(), Code::kConflict);
    EXPECT_EQ(t->Delete(read->bookmarks[5], read->rows[5]).code(), Code::kConflict);

    auto after = testing::ReadAll(*t);
    ASSERT_TRUE(after.ok());
    std::vector<std::int64_t> want = {15};
    for (int i = 2; i <= 40; ++i) {
        if (i != 6) want.push_back(i * 10);
    }
    want.push_back(999);
    EXPECT_EQ(Keys(*after), want);
    EXPECT_TRUE(after->rows[4] == changed);
    testing::ExpectIndexInStep(dir.path(), "ParaTest");

    // Deleting every row one by one leaves an empty, usable table.
    for (std::size_t i = 0; i < after->rows.size(); ++i) {
        ASSERT_TRUE(t->Delete(after->bookmarks[i], after->rows[i]).ok()) << i;
    }
    EXPECT_EQ(t->row_count(), 0);
    ASSERT_TRUE(t->Insert(Row(1), nullptr).ok());
    EXPECT_EQ(testing::ReadAll(*t)->rows.size(), 1u);
}

TEST(Unkeyed, UpdateAndDeleteFindRowsByTheirValues) {
    TestDir dir;
    ASSERT_TRUE(MakeParaTest(dir, 0));
    auto t = OpenWrite(dir);
    std::vector<Record> rows;
    for (int i = 1; i <= 30; ++i) rows.push_back(Row(i));
    ASSERT_TRUE(testing::AppendRows(*t, rows).ok());
    auto read = testing::ReadAll(*t);
    ASSERT_TRUE(read.ok());
    // Deleting row 1 moves the rows after it within the block.
    ASSERT_TRUE(t->Delete(read->bookmarks[0], read->rows[0]).ok());
    ASSERT_TRUE(t->Update(read->bookmarks[3], read->rows[3], Row(400)).ok());
    EXPECT_EQ(t->Update(read->bookmarks[3], read->rows[3], Row(401)).status().code(),
              Code::kConflict);
    auto n = t->DeleteAll();
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(*n, 29);
    EXPECT_EQ(t->Delete(read->bookmarks[5], read->rows[5]).code(), Code::kConflict);
}

}  // namespace
}  // namespace jet::paradox
