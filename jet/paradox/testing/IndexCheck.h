// IndexCheck: checks that a keyed table's .PX is in step with its .DB (one leaf entry per data
// block, in chain order, with the block's record count and first key), for tables whose first
// field is a Long key.
#pragma once

#include <gtest/gtest.h>

#include "base/testing/Files.h"
#include "jet/paradox/FlippedNumbers.h"
#include "jet/paradox/internal/PrimaryIndex.h"
#include "jet/paradox/internal/TableHeader.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox::testing {

inline void ExpectIndexInStep(const std::string& dir, const std::string& base) {
    const auto db = base::testing::ReadFileBytes(dir + "/" + base + ".DB");
    auto h = ParseTableHeader(db, db.size(), base);
    ASSERT_TRUE(h.ok()) << h.status().message();
    const auto px = base::testing::ReadFileBytes(dir + "/" + base + ".PX");
    auto leaves = ReadPrimaryIndex(px, *h, base + ".PX");
    ASSERT_TRUE(leaves.ok()) << leaves.status().message();
    auto rows = ReadTable(dir, base.c_str());
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    std::vector<IndexEntry> want;
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        const std::uint16_t block = SplitBookmark(rows->bookmarks[i])->block;
        if (want.empty() || want.back().block != block) {
            IndexEntry e;
            e.block = block;
            e.key.resize(4);
            StoreFlippedInt(reinterpret_cast<std::uint8_t*>(e.key.data()), rows->rows[i][0].i, 4);
            want.push_back(e);
        }
        ++want.back().count;
    }
    ASSERT_EQ(leaves->size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ((*leaves)[i].block, want[i].block) << i;
        EXPECT_EQ((*leaves)[i].count, want[i].count) << i;
        EXPECT_EQ((*leaves)[i].key, want[i].key) << i;
    }
}

}  // namespace jet::paradox::testing
