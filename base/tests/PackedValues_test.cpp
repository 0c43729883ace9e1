// Rows in packed form come back exactly: every value type, every bit of a double, NULL apart
// from empty text, and buffers reused from a longer row; packing up to a limit stays within it.
#include "base/PackedValues.h"

#include <gtest/gtest.h>

#include "base/testing/EdgeValues.h"

namespace base {
namespace {

TEST(PackedValues, EveryValueTypeComesBackExactlyIntoReusedValues) {
    const std::vector<Value> first = testing::EdgeValues();
    // The second row puts short values where long ones were, so stale buffer contents would
    // show.
    std::vector<Value> second(first.size(), Value::Text(u"x"));
    second[12] = Value::Bytes("");
    second[0] = Value::Text(std::u16string(100, u'長'));

    std::string bytes;
    PackRow(first, bytes);
    PackRow(second, bytes);
    std::vector<Value> back = {Value::Text(std::u16string(50, u'古'))};
    const char* p = UnpackRow(bytes.data(), first.size(), back);
    ASSERT_EQ(back.size(), first.size());
    for (std::size_t c = 0; c < first.size(); ++c) EXPECT_TRUE(back[c] == first[c]) << c;
    p = UnpackRow(p, second.size(), back);
    for (std::size_t c = 0; c < second.size(); ++c) EXPECT_TRUE(back[c] == second[c]) << c;
    EXPECT_EQ(p, bytes.data() + bytes.size());
}

TEST(PackedValues, PackingUpToALimitNeverWritesPastIt) {
    // The integer keeps a stale text, as a reused Value may.
    Value stale_int = Value::Text(u"古い文字列");
    stale_int.type = ValueType::kInt;
    stale_int.i = -300;
    const std::vector<Value> row = {stale_int, Value::Text(u"穀類"), Value::Double(0.5),
                                    Value::Bytes("ab"), Value::Null()};
    std::size_t enough = 0;
    for (const Value& v : row) enough += 29 + v.text.size() * 2 + v.bytes.size();
    // Every room from none to enough: the values either come back whole or are refused, and the
    // guard bytes after the limit stay as they were.
    for (std::size_t room = 0; room <= enough; ++room) {
        SCOPED_TRACE(room);
        std::vector<unsigned char> buf(room + 16, 0xAB);
        unsigned char* end = PackValues(buf.data(), buf.data() + room, row.data(), row.size());
        for (std::size_t k = room; k < buf.size(); ++k) ASSERT_EQ(buf[k], 0xAB);
        if (room == enough) {
            ASSERT_NE(end, nullptr);
        }
        if (!end) continue;
        std::vector<Value> back;
        const char* p = UnpackRow(reinterpret_cast<const char*>(buf.data()), row.size(), back);
        EXPECT_EQ(p, reinterpret_cast<const char*>(end));
        EXPECT_EQ(back[0].type, ValueType::kInt);
        EXPECT_EQ(back[0].i, -300);
        for (std::size_t c = 1; c < row.size(); ++c) EXPECT_TRUE(back[c] == row[c]) << c;
    }
}

}  // namespace
}  // namespace base
