// The memo file as other writers leave it: its last block shorter than a full chunk, whether it
// holds one value of its own or shares its chunk among small ones. Every value reads exactly,
// and new values go from the next chunk boundary on, leaving the old bytes as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "jet/paradox/internal/BlobFile.h"
#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Env;
using base::FromUtf8;
using base::Value;

namespace {

using testing::Field;
using testing::TestDir;

Record Row(int k, std::size_t memo_length) {
    std::string memo;
    for (std::size_t i = 0; i < memo_length; ++i)
        memo.push_back(static_cast<char>('a' + (k + i) % 26));
    return {Value::Int(k), Value::Text(FromUtf8(memo))};
}

TEST(MemoFile, AShortLastBlockReadsExactlyAndNewValuesStartAtTheNextChunk) {
    struct Case {
        const char* what;
        std::size_t last_memo;  // the length of the value the file ends with
    } cases[] = {{"a shared block", 100}, {"a block of its own", 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        TableSchema s;
        s.fields = {Field("番号", FieldType::kLong, 4), Field("メモ", FieldType::kMemo, 11)};
        s.key_fields = 1;
        ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"T", s).ok());
        std::vector<Record> want = {Row(1, 5000), Row(2, 40), Row(3, c.last_memo)};
        {
            auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
            ASSERT_TRUE(t.ok());
            ASSERT_TRUE(testing::AppendRows(**t, want).ok());
        }
        // Drop the zeros that pad the last block, as other writers leave it.
        const std::string mb = dir.File("T.MB");
        auto bytes = base::testing::ReadFileBytes(mb);
        while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
        ASSERT_NE(bytes.size() % kBlobChunk, 0u);
        std::filesystem::resize_file(mb, bytes.size());

        auto rows = testing::ReadTable(dir.path(), "T");
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        EXPECT_EQ(rows->rows, want);

        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        const std::vector<Record> more = {Row(4, 30), Row(5, 6000)};
        ASSERT_TRUE(testing::AppendRows(**t, more).ok());
        want.insert(want.end(), more.begin(), more.end());
        rows = testing::ReadAll(**t);
        ASSERT_TRUE(rows.ok()) << rows.status().message();
        EXPECT_EQ(rows->rows, want);

        // The old bytes are still there, the short block padded with zeros up to the chunk
        // boundary where the new values begin.
        const auto now = base::testing::ReadFileBytes(mb);
        EXPECT_EQ(now.size() % kBlobChunk, 0u);
        ASSERT_GT(now.size(), bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), now.begin()));
        const std::size_t boundary = (bytes.size() + kBlobChunk - 1) / kBlobChunk * kBlobChunk;
        EXPECT_TRUE(std::all_of(now.begin() + bytes.size(), now.begin() + boundary,
                                [](std::uint8_t b) { return b == 0; }));
        EXPECT_NE(now[boundary], 0);  // a block header starts there
    }
}

}  // namespace
}  // namespace jet::paradox
