// A scan in pieces gives exactly the rows of the whole scan, in its order and with its failures,
// however the pieces are cut and on however many threads they are read, and so does the whole
// scan read many rows a call: over a table of many pages made by the sample writer, and over
// every table of the real files in the shared data.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "base/testing/Files.h"
#include "base/testing/TempDir.h"
#include "jet/mdb/tests/JetFileFromCsv.h"
#include "jet/mdb/tests/ScanReaders.h"

namespace jet::mdb {
using base::Code;
using base::Env;
using base::ToUtf8;

namespace {

using testing::ReadOut;

void ExpectPiecesLikeScan(const std::string& path) {
    SCOPED_TRACE(path);
    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    auto names = (*db)->TableNames();
    ASSERT_TRUE(names.ok()) << names.status().message();
    for (const auto& name : *names) {
        SCOPED_TRACE(ToUtf8(name));
        auto cols = (*db)->Columns(name);
        ASSERT_TRUE(cols.ok()) << cols.status().message();
        std::vector<int> all;
        for (std::size_t k = 0; k < cols->size(); ++k) all.push_back(static_cast<int>(k));
        // Also a few columns in another order, as a column list picks them.
        std::vector<int> some(all.rbegin(), all.rend());
        if (some.size() > 2) some.resize(2);
        for (const auto& picked : {all, some}) {
            const ReadOut whole = testing::ReadScan(**db, name, picked);
            for (std::size_t batch : {3u, 64u}) {
                SCOPED_TRACE("batch " + std::to_string(batch));
                const ReadOut batched = testing::ReadBatches(**db, name, picked, batch);
                EXPECT_EQ(batched.status.message(), whole.status.message());
                EXPECT_EQ(batched.rows, whole.rows);
            }
            for (std::uint32_t per_piece : {1u, 3u, 64u}) {
                for (bool threaded : {false, true}) {
                    SCOPED_TRACE(std::to_string(per_piece) + (threaded ? " threaded" : ""));
                    const ReadOut pieces =
                        testing::ReadPieces(**db, name, picked, per_piece, threaded);
                    EXPECT_EQ(pieces.status.message(), whole.status.message());
                    if (whole.status.ok()) {
                        EXPECT_EQ(pieces.rows, whole.rows);
                    }
                }
            }
        }
    }
}

TEST(MdbPieces, ATableOfManyPagesReadsTheSameInPieces) {
    base::testing::TempDir dir;
    std::string csv = "id:LONG,name:TEXT(40),kcal:DOUBLE\n";
    for (int k = 1; k <= 3000; ++k) {
        csv += std::to_string(k) + ",\"食品その" + std::to_string(k) + "\"," +
               (k % 7 == 0 ? "" : std::to_string(k * 0.25)) + "\n";
    }
    const std::string path = dir.File("t.mdb");
    ASSERT_TRUE(testing::MakeJetFileFromCsv(path, csv));
    ExpectPiecesLikeScan(path);

    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok());
    auto scan = (*db)->ScanInPieces(u"T", {0}, 3);
    ASSERT_TRUE(scan.ok());
    EXPECT_GT((*scan)->piece_count(), 5u);
    EXPECT_FALSE((*scan)->OpenPiece((*scan)->piece_count()).ok());
    EXPECT_EQ((*scan)->CheckRowCount(2999).code(), Code::kCorrupt);
    EXPECT_TRUE((*scan)->CheckRowCount(3000).ok());
    EXPECT_EQ((*db)->ScanInPieces(u"T", {3}, 3).status().code(), Code::kInvalidArgument);
    EXPECT_EQ((*db)->ScanInPieces(u"無い", {0}, 3).status().code(), Code::kNotFound);
}

TEST(MdbPieces, EveryReferenceTableReadsTheSameInPieces) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(J2P_SHARED_DIR) / "testdata" / "mdb";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) GTEST_SKIP() << "no shared test data";
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
        if (e.path().extension() == ".mdb") files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::string& path : files) ExpectPiecesLikeScan(path);
}

}  // namespace
}  // namespace jet::mdb
