// Row layouts that the sample writer does not make by itself, made by patching its output: a
// deleted row (skipped, with the table's row count lowered as a delete leaves it), a row moved to
// another page (read once, in its original place), a Binary column (read as the bytes stored,
// NULL apart from empty), Jet 3 bytes that only Windows decodes, and a column type the reader does
// not know (reported when read, not before). Runs without the shared test data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Coding.h"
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
using base::StoreLe32;
using base::Value;

namespace {

using base::testing::ReadFile;
using base::testing::TempDir;
using base::testing::WriteFile;

constexpr std::size_t kPage = 4096;

// A Jet 4 file with table T (id LONG, x TEXT) holding ids 1, 2, 3 and texts "abc", "", NULL.
std::string MakeFile(const TempDir& dir) {
    const std::string out = dir.File("t.mdb");
    return testing::MakeJetFileFromCsv(out, "id:LONG,x:TEXT(10)\n1,\"abc\"\n2,\"\"\n3,\n")
               ? out
               : std::string();
}

// The definition page of the one user table: the writer puts it after the system tables'.
std::size_t TablePage(const std::string& b) {
    std::size_t last = 0;
    for (std::size_t p = 3; p < b.size() / kPage; ++p) {
        if (b[p * kPage] == 2) last = p;
    }
    return last;
}
std::size_t DataPage(const std::string& b, std::size_t tdef) {
    for (std::size_t p = 3; p < b.size() / kPage; ++p) {
        if (b[p * kPage] == 1 && LoadLe32(b.data() + p * kPage + 4) == tdef) return p;
    }
    return 0;
}

// The rows of T; read in pieces of one page on several threads too, which must give the same.
std::vector<std::vector<Value>> ReadT(const std::string& path, Status* error) {
    auto db = Database::Open(Env::Default(), path);
    if (!db.ok()) {
        *error = db.status();
        return {};
    }
    testing::ReadOut whole = testing::ReadScan(**db, u"T", {0, 1});
    testing::ReadOut pieces = testing::ReadPieces(**db, u"T", {0, 1}, 1, true);
    EXPECT_EQ(pieces.status.message(), whole.status.message());
    if (whole.status.ok()) {
        EXPECT_EQ(pieces.rows, whole.rows);
    }
    *error = whole.status;
    return whole.rows;
}

TEST(MdbLayout, DeletedRowIsSkippedAndCounted) {
    TempDir dir;
    const std::string path = MakeFile(dir);
    ASSERT_FALSE(path.empty()) << "the sample writer failed";
    std::string b = ReadFile(path);
    const std::size_t tdef = TablePage(b);
    const std::size_t data = DataPage(b, tdef);
    ASSERT_TRUE(tdef != 0 && data != 0);
    const std::size_t slot = data * kPage + 14 + 2;  // the second row
    b[slot + 1] = static_cast<char>(static_cast<unsigned char>(b[slot + 1]) | 0x80);
    StoreLe32(b.data() + tdef * kPage + 16, LoadLe32(b.data() + tdef * kPage + 16) - 1);
    WriteFile(path, b);

    Status error;
    const auto rows = ReadT(path, &error);
    ASSERT_TRUE(error.ok()) << error.message();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0][0] == Value::Int(1));
    EXPECT_TRUE(rows[1][0] == Value::Int(3));
}

// Gives the text column of the file another type code; false when there is none.
bool RetypeTextColumn(const std::string& path, char type) {
    std::string b = ReadFile(path);
    const std::size_t tdef = TablePage(b) * kPage;
    // Column entries follow the fixed block (63 bytes) and 12 bytes per physical index.
    const std::size_t entries = tdef + 63 + 12 * LoadLe32(b.data() + tdef + 51);
    bool patched = false;
    for (std::size_t k = 0; k < LoadLe16(b.data() + tdef + 45); ++k) {
        if (b[entries + 25 * k] == 0x0A) {
            b[entries + 25 * k] = type;
            patched = true;
        }
    }
    WriteFile(path, b);
    return patched;
}

TEST(MdbLayout, MovedRowComesInItsOriginalPlace) {
    // Enough rows for two data pages. The first row of the first page is made to point at the
    // first row of the second page, which is marked deleted there, the way a row moved by an
    // update is left (the first row itself is given up, and the row count with it): the moved
    // row must come once, where the pointer stands.
    TempDir dir;
    std::string csv = "id:LONG,x:TEXT(100)\n";
    for (int k = 1; k <= 120; ++k) csv += std::to_string(k) + ",\"" + std::string(60, 'x') + "\"\n";
    const std::string path = dir.File("m.mdb");
    ASSERT_TRUE(testing::MakeJetFileFromCsv(path, csv));
    std::string b = ReadFile(path);
    const std::size_t tdef = TablePage(b);
    const std::size_t first = DataPage(b, tdef);
    std::size_t second = 0;
    for (std::size_t p = first + 1; p < b.size() / kPage && second == 0; ++p) {
        if (b[p * kPage] == 1 && LoadLe32(b.data() + p * kPage + 4) == tdef) second = p;
    }
    ASSERT_NE(second, 0u) << "expected a second data page";
    const int on_first = LoadLe16(b.data() + first * kPage + 12);

    const std::size_t from = first * kPage + 14;  // slot 0 of the first page
    const std::size_t to = second * kPage + 14;   // slot 0 of the second page
    StoreLe32(b.data() + (first * kPage + (LoadLe16(b.data() + from) & 0x1FFF)),
              static_cast<std::uint32_t>(second << 8));
    b[from + 1] = static_cast<char>(static_cast<unsigned char>(b[from + 1]) | 0x40);
    b[to + 1] = static_cast<char>(static_cast<unsigned char>(b[to + 1]) | 0x80);
    StoreLe32(b.data() + tdef * kPage + 16,
              LoadLe32(b.data() + tdef * kPage + 16) - 1);  // row 1 is gone
    WriteFile(path, b);

    Status error;
    const auto rows = ReadT(path, &error);
    ASSERT_TRUE(error.ok()) << error.message();
    ASSERT_EQ(rows.size(), 119u);
    std::vector<std::int64_t> ids;
    for (const auto& r : rows) ids.push_back(r[0].i);
    std::vector<std::int64_t> want;
    want.push_back(on_first + 1);  // the moved row, in the first row's place
    for (int k = 2; k <= 120; ++k) {
        if (k != on_first + 1) want.push_back(k);
    }
    EXPECT_EQ(ids, want);
}

TEST(MdbLayout, BinaryColumnKeepsTheStoredBytes) {
    TempDir dir;
    const std::string path = MakeFile(dir);
    ASSERT_FALSE(path.empty()) << "the sample writer failed";
    ASSERT_TRUE(RetypeTextColumn(path, 0x09));

    Status error;
    const auto rows = ReadT(path, &error);
    ASSERT_TRUE(error.ok()) << error.message();
    ASSERT_EQ(rows.size(), 3u);
    // The writer stores "abc" compressed: the mark FF FE, then one byte a character.
    EXPECT_TRUE(rows[0][1] == Value::Bytes(std::string("\xFF\xFE"
                                                       "abc",
                                                       5)));
    EXPECT_TRUE(rows[1][1] == Value::Bytes(""));
    EXPECT_TRUE(rows[2][1].is_null());
}

TEST(MdbLayout, Jet3BytesOnlyWindowsDecodes) {
    // Bytes the system's converter refuses but Windows decodes, patched into Jet 3 text.
    struct Case {
        int code_page;
        unsigned char byte;
        char16_t want;
    };
    const Case cases[] = {
        {932, 0x80, u'\u0080'},  {932, 0xA0, u'\uF8F0'},  {932, 0xFD, u'\uF8F1'},
        {932, 0xFE, u'\uF8F2'},  {932, 0xFF, u'\uF8F3'},  {1252, 0x81, u'\u0081'},
        {1252, 0x8D, u'\u008D'}, {1252, 0x8F, u'\u008F'}, {1252, 0x90, u'\u0090'},
        {1252, 0x9D, u'\u009D'},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code_page) + " " + std::to_string(c.byte));
        const std::string path = dir.File("w.mdb");
        ASSERT_TRUE(testing::MakeJetFileFromCsv(
            path, "id:LONG,x:TEXT(10)\n1,\"Wq#Wq\"\n",
            {"--force", "--jet3", "--codepage", std::to_string(c.code_page)}));
        std::string b = ReadFile(path);
        const std::size_t at = b.find("Wq#Wq");
        ASSERT_NE(at, std::string::npos);
        b[at + 2] = static_cast<char>(c.byte);
        WriteFile(path, b);
        Status error;
        const auto rows = ReadT(path, &error);
        ASSERT_TRUE(error.ok()) << error.message();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][1].text, (std::u16string{u'W', u'q', c.want, u'W', u'q'}));
    }
}

TEST(MdbLayout, UnknownColumnTypeFailsOnlyWhenRead) {
    TempDir dir;
    const std::string path = MakeFile(dir);
    ASSERT_FALSE(path.empty()) << "the sample writer failed";
    ASSERT_TRUE(RetypeTextColumn(path, 0x12));
    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    auto cols = (*db)->Columns(u"T");
    ASSERT_TRUE(cols.ok()) << cols.status().message();
    EXPECT_EQ(static_cast<int>((*cols)[1].type), 0x12);

    Status error;
    EXPECT_EQ(ReadT(path, &error).size(), 0u);
    EXPECT_EQ(error.code(), Code::kUnsupported);
    EXPECT_NE(error.message().find("列「x」"), std::string::npos) << error.message();

    auto ids = (*db)->Scan(u"T", {0});  // the other columns still read
    ASSERT_TRUE(ids.ok());
    std::vector<Value> row;
    int n = 0;
    for (auto more = (*ids)->Next(row); more.ok() && *more; more = (*ids)->Next(row)) ++n;
    EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace jet::mdb
