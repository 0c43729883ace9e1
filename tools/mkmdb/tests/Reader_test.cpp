// What mdb-export cannot judge, read back through the project's own Jet reader: NULL against the
// empty text, dates before 1899-12-30 and in the far future, long values over 200,000 bytes,
// characters outside the BMP, text that must stay uncompressed, and numbers bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Env.h"
#include "base/testing/TempDir.h"
#include "jet/mdb/MdbDatabase.h"
#include "tools/mkmdb/JetWriter.h"
#include "tools/mkmdb/tests/ReadBack.h"

namespace mkmdb {
namespace {

using base::Value;

// Works for dates before the scale's day zero as well: the day count is negative and the time of
// day is still added forwards.
std::int64_t Ms(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return base::DaysFromCivil({y, mo, d}) * base::kMsPerDay + (h * 3600 + mi * 60 + s) * 1000LL;
}

// The parameter is the Jet version. There is no SetUp that could skip, since the reading is done
// in the process and needs no installed program.
class ReaderTest : public ::testing::TestWithParam<int> {};

TEST_P(ReaderTest, ValuesTheOracleCannotJudge) {
    base::testing::TempDir dir;
    const std::string path = dir.File("edge.mdb");
    WriterOptions o;
    o.version = GetParam();
    o.code_page = 932;
    auto w = JetWriter::Create(base::Env::Default(), path, o);
    ASSERT_TRUE(w.ok()) << w.status().message();
    ASSERT_TRUE((*w)->AddTable(u"edge", {{u"t", JetType::kText, 20},
                                         {u"m", JetType::kMemo},
                                         {u"dt", JetType::kDateTime},
                                         {u"d", JetType::kDouble},
                                         {u"s", JetType::kSingle},
                                         {u"c", JetType::kCurrency}})
                    .ok());
    std::u16string huge;  // 150,000 characters: 300,000 bytes, a chain of about 75 pages
    for (int k = 0; k < 150000; ++k) huge.push_back(static_cast<char16_t>(u'あ' + k % 70));
    const bool jet4 = GetParam() == 4;
    const std::vector<std::vector<Value>> rows = {
        {Value::Null(), Value::Null(), Value::Timestamp(Ms(1899, 12, 29, 6)), Value::Double(-0.0),
         Value::Double(std::numeric_limits<float>::denorm_min()), Value::Currency(INT64_MIN)},
        {Value::Text(u""), Value::Text(u""), Value::Timestamp(Ms(100, 1, 1)),
         Value::Double(std::numeric_limits<double>::denorm_min()), Value::Double(-1.5),
         Value::Currency(INT64_MAX)},
        {Value::Text(jet4 ? u"a\u3000b\u0100cdef" : u"全角\u3000空白"), Value::Text(huge),
         Value::Timestamp(Ms(9999, 12, 31, 23, 59, 59)), Value::Double(0.1),
         Value::Double(static_cast<double>(0.1f)), Value::Currency(1)},
        {Value::Text(jet4 ? u"𠮷野家" : u"吉野家"), Value::Text(u"short"),
         Value::Timestamp(Ms(1800, 2, 28, 12, 34, 56)),
         Value::Double(std::numeric_limits<double>::max()), Value::Double(3.0),
         Value::Currency(-1)},
    };
    for (const auto& r : rows) ASSERT_TRUE((*w)->AddRow(r).ok());
    ASSERT_TRUE((*w)->Commit().ok());

    const auto got = ReadBack(path, u"edge", 6);
    ASSERT_EQ(got.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(k));
            const Value& want = rows[r][k];
            const Value& have = got[r][k];
            if (want.type == base::ValueType::kText && want.text.size() > 100) {
                EXPECT_TRUE(have.text == want.text) << have.text.size() << " characters";
            } else {
                EXPECT_TRUE(have == want)
                    << base::ToUtf8(have.text) << " " << have.i << " " << have.d;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ReaderTest, ::testing::Values(3, 4),
                         [](const auto& info) { return "Jet" + std::to_string(info.param); });

}  // namespace
}  // namespace mkmdb
