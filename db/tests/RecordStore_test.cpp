// The client cursor's row store: every value type survives packing exactly, rows can be changed,
// inserted and removed in place, and a large table stays compact.
#include "db/internal/RecordStore.h"

#include <gtest/gtest.h>

#include "base/testing/DenyingEnv.h"
#include "base/testing/EdgeValues.h"

namespace {

using base::Value;

TEST(RecordStore, EveryValueTypeRoundTripsExactly) {
    provider::Row row = base::testing::EdgeValues();
    row.push_back(Value::Int(-1));
    RecordStore store(static_cast<int>(row.size()));
    store.Append(row, 42);
    provider::Row back;
    store.Read(0, back);
    ASSERT_EQ(back.size(), row.size());
    for (size_t c = 0; c < row.size(); ++c) {
        EXPECT_TRUE(back[c] == row[c]) << "column " << c;
        EXPECT_TRUE(store.Cell(0, static_cast<int>(c)) == row[c]) << "column " << c;
    }
    EXPECT_EQ(store.BookmarkAt(0), 42u);
}

TEST(RecordStore, ChangesInPlaceAndRowsLargerThanAChunk) {
    RecordStore store(2);
    for (int k = 0; k < 5; ++k) store.Append({Value::Int(k), Value::Text(u"x")}, k);
    store.Replace(1, {Value::Int(10), Value::Null()}, 100);
    store.Insert(0, {Value::Int(-1), Value::Text(u"first")}, 7);
    store.Remove(3);
    const std::u16string huge(3 << 20, u'長');  // 6 MiB of text, more than one chunk
    store.Append({Value::Int(99), Value::Text(huge)}, 8);
    store.Append({Value::Int(100)}, 9);  // a short row: the cells it lacks are NULL

    std::vector<std::int64_t> ints;
    for (int r = 0; r < store.count(); ++r) ints.push_back(store.Cell(r, 0).i);
    EXPECT_EQ(ints, (std::vector<std::int64_t>{-1, 0, 10, 3, 4, 99, 100}));
    EXPECT_TRUE(store.Cell(2, 1).is_null());
    EXPECT_EQ(store.BookmarkAt(2), 100u);
    EXPECT_EQ(store.Cell(5, 1).text, huge);
    EXPECT_EQ(store.Cell(4, 1).text, u"x");
    EXPECT_TRUE(store.Cell(6, 1).is_null());
}

TEST(RecordStore, EveryRowOfAStoreOfManyChunksReadsBack) {
    // Chunks after the first are made ahead on a helper thread started through the Env; each
    // row must still land in its own place, whether the size was announced or not, and when no
    // thread can be had.
    for (const bool reserve : {true, false}) {
        for (const bool threads : {true, false}) {
            SCOPED_TRACE(testing::Message() << "reserve " << reserve << ", threads " << threads);
            DenyingEnv env;
            env.no_threads = !threads;
            RecordStore store(2, &env);
            if (reserve) store.Reserve(200'000);
            std::u16string text;
            for (int k = 0; k < 200'000; ++k) {
                text.assign(static_cast<size_t>(k % 50 + 1), static_cast<char16_t>(u'あ' + k % 70));
                store.Append({Value::Int(k), Value::Text(text)},
                             static_cast<provider::Bookmark>(k));
            }
            ASSERT_GT(store.MemoryUsed(), std::size_t{12} << 20);  // more than two chunks
            EXPECT_GT(env.thread_starts.load(), 0);
            for (int k = 0; k < store.count(); ++k) {
                const Value v = store.Cell(k, 1);
                ASSERT_EQ(store.Cell(k, 0).i, k);
                ASSERT_EQ(v.text.size(), static_cast<size_t>(k % 50 + 1)) << k;
                ASSERT_EQ(v.text.back(), static_cast<char16_t>(u'あ' + k % 70)) << k;
                ASSERT_EQ(store.BookmarkAt(k), static_cast<provider::Bookmark>(k));
            }
        }
    }
}

TEST(RecordStore, AMillionShortRowsStayCompact) {
    RecordStore store(4);
    provider::Row row(4);
    for (int k = 0; k < 1'000'000; ++k) {
        row[0] = Value::Int(k);
        row[1] = Value::Text(u"穀類");
        row[2] = Value::Text(u"こめ［水稲穀粒］玄米");
        row[3] = Value::Int(k % 900);
        store.Append(row, static_cast<provider::Bookmark>(k));
    }
    // 4 tags, 3+2 bytes of integers, 2+10 characters of text and 16 bytes of bookkeeping.
    EXPECT_LT(store.MemoryUsed() / 1'000'000.0, 64.0);
    EXPECT_EQ(store.Cell(999'999, 0).i, 999'999);
}

}  // namespace
