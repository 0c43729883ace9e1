// Damaged files: each must fail with kCorrupt naming the file and what is wrong, never crash,
// hang or lose rows without a word. Every damage is done to a file from the sample writer, and
// again to real reference files when the shared test data is present.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/Coding.h"
#include "base/TextCodec.h"
#include "base/testing/DenyingEnv.h"
#include "base/testing/Files.h"
#include "base/testing/TempDir.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/mdb/tests/JetFileFromCsv.h"
#include "jet/mdb/tests/ScanReaders.h"

namespace jet::mdb {
using base::Code;
using base::Env;
using base::LoadLe16;
using base::LoadLe32;
using base::Status;
using base::StoreLe16;
using base::StoreLe32;
using base::Value;

namespace {

using base::testing::ReadFile;
using base::testing::TempDir;
using base::testing::WriteFile;

constexpr std::size_t kPage = 4096;

// Opens the file and reads every row of every table; the first failure, or ok.
Status ReadEverything(const std::string& path) {
    auto db = Database::Open(Env::Default(), path);
    if (!db.ok()) return db.status();
    auto names = (*db)->TableNames();
    if (!names.ok()) return names.status();
    for (const auto& name : *names) {
        auto cols = (*db)->Columns(name);
        if (!cols.ok()) return cols.status();
        std::vector<int> all;
        for (std::size_t k = 0; k < cols->size(); ++k) all.push_back(static_cast<int>(k));
        // Read in pieces of one page on several threads, the table fails the same way; read a
        // few rows a call, it gives the same rows before the same failure.
        const Status pieces = testing::ReadPieces(**db, name, all, 1, true).status;
        const testing::ReadOut whole = testing::ReadScan(**db, name, all);
        const testing::ReadOut batched = testing::ReadBatches(**db, name, all, 5);
        EXPECT_EQ(batched.status.message(), whole.status.message());
        EXPECT_EQ(batched.rows, whole.rows);
        auto cursor = (*db)->Scan(name, all);
        if (!cursor.ok()) return cursor.status();
        std::vector<Value> row;
        for (;;) {
            auto more = (*cursor)->Next(row);
            if (!more.ok()) {
                auto again = (*cursor)->Next(row);  // a failed cursor stays failed
                EXPECT_FALSE(again.ok());
                EXPECT_EQ(again.status().message(), more.status().message());
                EXPECT_EQ(pieces.message(), more.status().message());
                return more.status();
            }
            if (!*more) break;
        }
        EXPECT_TRUE(pieces.ok()) << pieces.message();
    }
    return Status::Ok();
}

// Places in a Jet 4 reference file: the data page holding the text "abcdefg" (the first row of
// Table1 in testV2003.mdb), that table's definition page, and the rows of long-value pages that
// link to a further row of their chain.
struct Landmarks {
    std::size_t data_page = 0;
    std::size_t tdef_page = 0;
    std::vector<std::size_t> chain_links;  // file offsets of the links' 4-byte pointers
};

Landmarks FindLandmarks(const std::string& b) {
    Landmarks lm;
    Landmarks* m = &lm;
    const std::size_t at =
        b.find(std::string("\xFF\xFE"
                           "abcdefg",
                           9));
    if (at != std::string::npos) {
        m->data_page = at / kPage;
        m->tdef_page = LoadLe32(b.data() + (m->data_page * kPage + 4));
    }
    for (std::size_t p = 3; p < b.size() / kPage; ++p) {
        const std::size_t pg = p * kPage;
        if (b[pg] != 1 || b.compare(pg + 4, 4, "LVAL") != 0) continue;
        for (std::size_t r = 0; r < LoadLe16(b.data() + pg + 12); ++r) {
            const std::uint16_t slot = LoadLe16(b.data() + pg + 14 + 2 * r);
            const std::size_t start = pg + (slot & 0x1FFF);
            const std::size_t np = LoadLe32(b.data() + start) >> 8;
            if ((slot & 0xC000) == 0 && np > 0 && np < b.size() / kPage &&
                b.compare(np * kPage + 4, 4, "LVAL") == 0) {
                m->chain_links.push_back(start);
            }
        }
    }
    return lm;
}

enum class Needs { kNothing, kRow, kChain };

struct Case {
    const char* name;
    Needs needs;  // what of a real file the damage needs: nothing, the row, a memo chain
    std::function<void(std::string&, const Landmarks&)> damage;
    const char* expect;  // part of the message
};

// The files to damage: one with the row "abcdefg" and one with memos over chains of long-value
// pages. Written by the sample writer, or taken from the shared reference files.
struct Source {
    std::string name;
    std::string rows;
    std::string chains;
};

Source SelfMade(const TempDir& dir) {
    std::string csv = "id:LONG,x:TEXT(20),m:MEMO\n1,\"abcdefg\",\"short\"\n2,\"b\",\"";
    for (int k = 0; k < 2000; ++k) csv += "長いメモの本文です";
    csv += "\"\n3,,\n";
    const std::string out = dir.File("fixture.mdb");
    if (!testing::MakeJetFileFromCsv(out, csv, {}, "Table1")) return Source{};
    const std::string bytes = ReadFile(out);
    return Source{"mkmdb", bytes, bytes};
}

Source Reference() {
    const std::string dir = std::string(J2P_SHARED_DIR) + "/testdata/mdb/jackcess/";
    // Table1 of testV2003 holds "abcdefg"; test2V2003 has memos over chains.
    return Source{"reference", ReadFile(dir + "testV2003.mdb"), ReadFile(dir + "test2V2003.mdb")};
}

TEST(MdbCorrupt, DamagedFilesFailWithAClearMessage) {
    const Needs kRow = Needs::kRow;
    const Needs kChain = Needs::kChain;

    const Case cases[] = {
        {"0-byte file", Needs::kNothing, [](std::string& b, const Landmarks&) { b.clear(); },
         "」は Jet データベース ファイル (.mdb) ではありません (ファイルが空です)"},
        {"not a Jet file", Needs::kNothing,
         [](std::string& b, const Landmarks&) { b = std::string(8192, 'x'); },
         "」は Jet データベース ファイル (.mdb) ではありません (ファイルの先頭に"},
        {"cut inside the header", Needs::kNothing,
         [](std::string& b, const Landmarks&) { b.resize(100); },
         "が壊れています: ファイルが短すぎます (100 バイトで"},
        {"truncated inside a page", kRow,
         [](std::string& b, const Landmarks&) { b.resize(b.size() - 100); }, "途中で切れています"},
        {"truncated to its first pages", kRow,
         [](std::string& b, const Landmarks& l) { b.resize((l.data_page) * kPage); }, "ページ"},
        {"data page zeroed", kRow,
         [](std::string& b, const Landmarks& l) {
             std::memset(b.data() + l.data_page * kPage, 0, kPage);
         },
         "行しか読めませんでした"},
        {"row slot pointing into the page header", kRow,
         [](std::string& b, const Landmarks& l) {
             StoreLe16(b.data() + l.data_page * kPage + 14, 0x0005);
         },
         "行の位置がページの範囲外です"},
        {"variable-column table longer than the row", kRow,
         [](std::string& b, const Landmarks& l) {
             // The first row ends at the page end: its null mask is the last byte(s), the count
             // of variable columns comes right before it.
             const std::size_t pg = l.data_page * kPage;
             const std::uint16_t cols =
                 LoadLe16(b.data() + (pg + (LoadLe16(b.data() + pg + 14) & 0x1FFF)));
             StoreLe16(b.data() + (pg + kPage - (cols + 7) / 8 - 2), 0x7FFF);
         },
         "可変長列の表が行に収まりません"},
        {"moved row pointing beyond the file", kRow,
         [](std::string& b, const Landmarks& l) {
             const std::size_t pg = l.data_page * kPage;
             const std::uint16_t slot = LoadLe16(b.data() + pg + 14);
             StoreLe16(b.data() + pg + 14, static_cast<std::uint16_t>(slot | 0x4000));
             StoreLe32(b.data() + (pg + (slot & 0x1FFF)), 0xFFFFFF00u);
         },
         "ページしかありません"},
        {"usage map pointer beyond the file", kRow,
         [](std::string& b, const Landmarks& l) {
             StoreLe32(b.data() + l.tdef_page * kPage + 55, 0x7FFFFF00u);
         },
         "ページしかありません"},
        {"row count above the rows stored", kRow,
         [](std::string& b, const Landmarks& l) {
             const std::size_t at = l.tdef_page * kPage + 16;
             StoreLe32(b.data() + at, LoadLe32(b.data() + at) + 1);
         },
         "行しか読めませんでした"},
        {"row count below the rows stored", kRow,
         [](std::string& b, const Landmarks& l) {
             const std::size_t at = l.tdef_page * kPage + 16;
             StoreLe32(b.data() + at, LoadLe32(b.data() + at) - 1);
         },
         "より多くの行があります"},
        {"loop in the catalogue's definition pages", kRow,
         [](std::string& b, const Landmarks&) { StoreLe32(b.data() + 2 * kPage + 4, 2); },
         "循環しています"},
        {"loop in a long-value chain", kChain,
         [](std::string& b, const Landmarks& l) {
             // Every link points back at the row that holds it.
             for (std::size_t at : l.chain_links) {
                 const std::size_t pg = at / kPage * kPage;
                 std::uint32_t row = 0;
                 while ((LoadLe16(b.data() + pg + 14 + 2 * row) & 0x1FFF) != at - pg) ++row;
                 StoreLe32(b.data() + at, static_cast<std::uint32_t>((at / kPage) << 8 | row));
             }
         },
         "循環しています"},
    };
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::vector<Source> sources = {SelfMade(dir)};
    ASSERT_FALSE(sources[0].rows.empty()) << "the sample writer failed";
    Source reference = Reference();
    if (!reference.rows.empty() && !reference.chains.empty())
        sources.push_back(std::move(reference));
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        const Landmarks rows = FindLandmarks(source.rows);
        const Landmarks chains = FindLandmarks(source.chains);
        ASSERT_NE(rows.data_page, 0u);
        ASSERT_FALSE(chains.chain_links.empty());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            if (c.needs == Needs::kNothing && &source != &sources.front()) continue;
            std::string bytes = c.needs == Needs::kChain ? source.chains : source.rows;
            c.damage(bytes, c.needs == Needs::kChain ? chains : rows);
            const std::string path = dir.File("damaged.mdb");
            WriteFile(path, bytes);
            const Status st = ReadEverything(path);
            EXPECT_EQ(st.code(), Code::kCorrupt) << st.message();
            EXPECT_NE(st.message().find(path), std::string::npos) << st.message();
            EXPECT_NE(st.message().find(c.expect), std::string::npos) << st.message();
        }
    }
}

// A file that cannot be read, or that lies in a folder that cannot be entered, is not "missing":
// the message says which, naming the file and the folder. (The tests run as root, where
// permission bits stop nothing: the environment refuses as the system would.)
TEST(MdbCorrupt, AFileOrFolderThatCannotBeReadIsToldApartFromAMissingOne) {
    TempDir dir;
    const std::string shut = dir.Sub("DB_MDB");
    const std::string file = shut + "/ForExport.mdb";
    WriteFile(file, std::string(8192, 'x'));
    DenyingEnv env;
    env.no_read.insert(file);
    auto unreadable = Database::Open(&env, file);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.status().code(), Code::kIoError);
    EXPECT_EQ(unreadable.status().message(),
              "Jet データベース ファイル「" + file + "」を読み取る権限がありません");

    env.no_read.clear();
    env.no_search.insert(shut);
    for (const std::string& path : {file, shut + "/none.mdb"}) {
        auto unsearchable = Database::Open(&env, path);
        ASSERT_FALSE(unsearchable.ok());
        EXPECT_EQ(unsearchable.status().code(), Code::kIoError);
        EXPECT_EQ(unsearchable.status().message(), "フォルダー「" + shut +
                                                       "」を開く権限がないため、Jet データベース "
                                                       "ファイル「" +
                                                       path + "」を読めません");
    }
}

TEST(MdbCorrupt, MissingFileAndFolderAreRefusedByName) {
    TempDir dir;
    auto missing = Database::Open(Env::Default(), dir.File("none.mdb"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.status().code(), Code::kNotFound);
    EXPECT_NE(missing.status().message().find(dir.File("none.mdb")), std::string::npos);

    auto folder = Database::Open(Env::Default(), dir.path());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.status().code(), Code::kCorrupt);
    EXPECT_NE(folder.status().message().find(dir.path()), std::string::npos);
}

}  // namespace
}  // namespace jet::mdb
