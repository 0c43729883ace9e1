// Damaged files: each case breaks one thing in a valid table (header, field descriptors, block
// chain, record counts, memo pointers, text bytes) and expects a clear kCorrupt error naming
// the file, from the open or the scan, never a crash, a hang or a read past a buffer; writes
// to a damaged table fail the same way and change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Coding.h"
#include "jet/Foundation.h"
#include "jet/paradox/tests/IndexCheck.h"
#include "jet/paradox/tests/TestDir.h"

namespace jet::paradox {
namespace {

using testing::Field;
using testing::TestDir;

constexpr int kHeader = 2048;
constexpr int kBlock = 1024;
constexpr int kRecord = 55;  // Long 4 + Alpha 40 + Memo 11

void MakeTable(const TestDir& dir) {
    TableSchema s;
    s.fields = {Field("番号", FieldType::kLong, 4), Field("名前", FieldType::kAlpha, 40),
                Field("メモ", FieldType::kMemo, 11)};
    s.key_fields = 1;
    s.block_size = kBlock;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"T", s).ok());
    auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    std::vector<Record> rows;
    for (int k = 1; k <= 60; ++k) {
        rows.push_back({Value::Int(k), Value::Text(u"name"),
                        Value::Text(FromUtf8(std::string(k % 3 ? 5 : 200, 'm')))});
    }
    ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
}

void Patch(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
std::vector<std::uint8_t> Le16(std::uint16_t v) {
    std::vector<std::uint8_t> b(2);
    StoreLe16(b.data(), v);
    return b;
}
std::vector<std::uint8_t> Le32(std::uint32_t v) {
    std::vector<std::uint8_t> b(4);
    StoreLe32(b.data(), v);
    return b;
}
std::uint64_t BlockAt(int n) { return kHeader + static_cast<std::uint64_t>(n - 1) * kBlock; }
std::uint64_t RecordAt(int block, int slot) { return BlockAt(block) + 6 + slot * kRecord; }

struct Damage {
    const char* what;
    const char* file;  // the file to damage and the one the message must name
    std::function<void(const std::string& path)> apply;
    bool structural = true;  // the damage is in the header or the block chain, not in a value
};

std::vector<Damage> Cases() {
    return {
        {"header cut short", "T.DB",
         [](const std::string& p) { std::filesystem::resize_file(p, 100); }},
        {"last block cut off", "T.DB",
         [](const std::string& p) { std::filesystem::resize_file(p, BlockAt(4) + 10); }},
        {"header size past the file", "T.DB",
         [](const std::string& p) { Patch(p, 0x02, Le16(0xF000)); }},
        {"no fields", "T.DB", [](const std::string& p) { Patch(p, 0x21, Le16(0)); }},
        {"record size against fields", "T.DB",
         [](const std::string& p) { Patch(p, 0x00, Le16(56)); }},
        {"unknown field type", "T.DB", [](const std::string& p) { Patch(p, 0x78 + 2, {0x42}); }},
        {"alpha field of length 0", "T.DB", [](const std::string& p) { Patch(p, 0x78 + 3, {0}); }},
        {"block size code", "T.DB", [](const std::string& p) { Patch(p, 0x05, {7}); }},
        {"field names unterminated", "T.DB",
         [](const std::string& p) {
             Patch(p, 0x78 + 6 + 4 + 12 + 79, std::vector<std::uint8_t>(kHeader - 0x120, 0x81));
         }},
        {"block chain loops", "T.DB", [](const std::string& p) { Patch(p, BlockAt(3), Le16(2)); }},
        {"next block out of range", "T.DB",
         [](const std::string& p) { Patch(p, BlockAt(2), Le16(999)); }},
        {"previous block wrong", "T.DB",
         [](const std::string& p) { Patch(p, BlockAt(3) + 2, Le16(1)); }},
        {"first block past the end", "T.DB",
         [](const std::string& p) { Patch(p, 0x0E, Le16(40)); }},
        {"header counts more records", "T.DB",
         [](const std::string& p) { Patch(p, 0x06, Le32(61)); }},
        {"header counts fewer records", "T.DB",
         [](const std::string& p) { Patch(p, 0x06, Le32(59)); }},
        {"last record offset not a record", "T.DB",
         [](const std::string& p) { Patch(p, BlockAt(2) + 4, Le16(13)); }},
        {"last record offset past the block", "T.DB",
         [](const std::string& p) { Patch(p, BlockAt(2) + 4, Le16(20 * kRecord)); }},
        {"bytes invalid in code page 932", "T.DB",
         [](const std::string& p) {
             Patch(p, RecordAt(1, 0) + 4, {0x81, 0x20});
         },
         false},
        {"memo pointer out of the file", "T.MB",
         [](const std::string& p) {
             Patch(p.substr(0, p.size() - 2) + "DB", RecordAt(1, 2) + 45, Le32(0x7FFFF0FF));
         },
         false},
        {"memo length against its block", "T.MB",
         [](const std::string& p) {
             Patch(p.substr(0, p.size() - 2) + "DB", RecordAt(1, 2) + 49, Le32(150));
         },
         false},
        {"memo block of the wrong kind", "T.MB",
         [](const std::string& p) { Patch(p, 4096, {0x05}); }, false},
        {"memo file header", "T.MB",
         [](const std::string& p) { std::filesystem::resize_file(p, 100); }, false},
    };
}

TEST(Corrupt, EachDamageIsAClearErrorNamingTheFile) {
    for (const Damage& d : Cases()) {
        SCOPED_TRACE(d.what);
        TestDir dir;
        MakeTable(dir);
        const std::string db = dir.File("T.DB");
        d.apply(d.file == std::string("T.DB") ? db : dir.File("T.MB"));
        const auto damaged = testing::Slurp(db);
        Status s;
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        if (!t.ok()) {
            s = t.status();
        } else {
            auto rows = testing::ReadAll(**t);
            ASSERT_FALSE(rows.ok()) << "the damage went unnoticed";
            s = rows.status();
            // A write refuses a table whose structure is damaged, and leaves it as it is; one
            // damaged value does not stop writes elsewhere.
            const Code w = (*t)->Insert({Value::Int(1000), Value::Null(), Value::Null()}, nullptr)
                               .status()
                               .code();
            if (d.structural) {
                EXPECT_EQ(w, Code::kCorrupt);
                t->reset();
                EXPECT_EQ(testing::Slurp(db), damaged);
            }
        }
        EXPECT_EQ(s.code(), Code::kCorrupt) << s.message();
        EXPECT_NE(s.message().find(dir.path() + "/" + d.file), std::string::npos) << s.message();
    }
}

TEST(Corrupt, AnUnfinishedJournalIsDiscardedAndTheTableRead) {
    TestDir dir;
    MakeTable(dir);
    {
        std::ofstream j(dir.File("T.DB.j2p-journal"), std::ios::binary);
        j << "J2PJRNL1 cut off by a crash before it was synced";
    }
    auto rows = testing::ReadTable(dir.path(), "T");
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    EXPECT_EQ(rows->rows.size(), 60u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("T.DB.j2p-journal")));
}

}  // namespace
}  // namespace jet::paradox
