// The sample data: the food table as the program finds it, and the working folder that the
// start script lays out from it (made when missing, kept when present).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Env.h"
#include "base/TextCodec.h"
#include "base/testing/Csv.h"
#include "base/testing/Files.h"
#include "base/testing/Process.h"
#include "base/testing/TempDir.h"
#include "jet/mdb/MdbDatabase.h"
#include "tools/mkmdb/tests/ReadBack.h"

namespace mkmdb {
namespace {

using base::Value;

// The sample data itself, through the command, as the program will find it.
TEST(SampleTest, FoodTableReadsBackRowForRow) {
    base::testing::TempDir dir;
    const std::string csv = std::string(J2P_SOURCE_DIR) + "/sample/food-calories.csv";
    const std::string out = dir.File("ForExport.mdb");
    auto r = base::testing::RunProcess({MKMDB_BINARY, out, "食品カロリ表=" + csv});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto lines = base::testing::ParseCsv(base::testing::ReadFile(csv));
    const auto got = ReadBack(out, u"食品カロリ表", 4);
    ASSERT_EQ(got.size() + 1, lines.size());
    ASSERT_GE(got.size(), 100u);
    std::vector<std::u16string> groups;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const auto& line = lines[i + 1];
        EXPECT_EQ(got[i][0], Value::Int(std::stoll(line[0])));
        EXPECT_EQ(got[i][1], Value::Text(base::FromUtf8(line[1])));
        EXPECT_EQ(got[i][2], Value::Text(base::FromUtf8(line[2])));
        EXPECT_EQ(got[i][3], Value::Double(std::stod(line[3])));
        EXPECT_EQ(got[i][0].i, static_cast<std::int64_t>(i + 1));  // unique, in order
        if (groups.empty() || groups.back() != got[i][1].text) groups.push_back(got[i][1].text);
    }
    EXPECT_EQ(groups.size(), 17u);  // every usual food group, each in one run
}

TEST(SampleTest, PrepareSampleMakesWhatIsMissingAndKeepsWhatExists) {
    base::testing::TempDir dir;
    const std::string script = std::string(J2P_SOURCE_DIR) + "/scripts/prepare-sample.sh";
    const std::string work = dir.File("sample");
    auto first = base::testing::RunProcess({"bash", script, J2P_BINARY_DIR, work});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.out + first.err, "");  // quiet when all goes well (./run prints it)
    for (const char* sub : {"/bin", "/Data", "/DB_MDB", "/Data/ParaTest.DB", "/Data/ParaTest.PX"})
        EXPECT_TRUE(std::filesystem::exists(work + sub)) << sub;
    const std::string mdb = work + "/DB_MDB/ForExport.mdb";
    ASSERT_EQ(ReadBack(mdb, u"食品カロリ表", 4).size(), 170u);

    base::testing::WriteFile(mdb, "the user's own file");
    auto second = base::testing::RunProcess({"bash", script, J2P_BINARY_DIR, work});
    ASSERT_EQ(second.exit_code, 0) << second.err;
    EXPECT_EQ(base::testing::ReadFile(mdb), "the user's own file");
}

}  // namespace
}  // namespace mkmdb
