// Damaged and odd files: each state breaks or changes one thing in a valid table (header, field
// descriptors, block chain, record counts, memo pointers, text bytes; a companion missing, cut
// short, unpadded, or something other than a file in its place) or puts it in a state users'
// folders get into (restored after a crash, written by a program that does not sort, reached
// through a link, beside a table whose name differs only in case, on a full disk), and expects,
// from the open and the scan, either every row exactly or a clear error naming the file, never a
// crash, a hang or a read past a buffer; a write then either works (the table reads back with its
// row, and no other file changed) or fails naming the file and changes nothing in the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>

#include "base/Coding.h"
#include "base/testing/SmallDisk.h"
#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/Interrupted.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::Code;
using base::Env;
using base::FromUtf8;
using base::Status;
using base::StoreLe16;
using base::StoreLe32;
using base::Value;

namespace {

using base::testing::SmallDisk;
using testing::Field;
using testing::TestDir;

constexpr int kHeader = 2048;
constexpr int kBlock = 1024;
constexpr int kRecord = 55;  // Long 4 + Alpha 40 + Memo 11

Record Row(int k) {
    return {Value::Int(k), Value::Text(u"name"),
            Value::Text(FromUtf8(std::string(k % 3 ? 5 : 200, 'm')))};
}

void MakeTable(const std::string& dir, const std::u16string& name = u"T", int rows = 60) {
    TableSchema s;
    s.fields = {Field("番号", FieldType::kLong, 4), Field("名前", FieldType::kAlpha, 40),
                Field("メモ", FieldType::kMemo, 11)};
    s.key_fields = 1;
    s.block_size = kBlock;
    ASSERT_TRUE(Table::Create(Env::Default(), dir, name, s).ok());
    auto t = Table::Open(Env::Default(), dir, name, Table::Access::kWrite);
    ASSERT_TRUE(t.ok());
    std::vector<Record> all;
    for (int k = 1; k <= rows; ++k) all.push_back(Row(k));
    ASSERT_TRUE(testing::AppendRows(**t, all).ok());
}
void MakeTable(const TestDir& dir) { MakeTable(dir.path()); }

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

void Replace(const std::string& path, const std::function<void(const char*)>& make) {
    std::filesystem::remove_all(path);
    make(path.c_str());
}
void Pipe(const std::string& path) {
    Replace(path, [](const char* p) { ASSERT_EQ(::mkfifo(p, 0644), 0); });
}
void Folder(const std::string& path) {
    Replace(path, [](const char* p) { std::filesystem::create_directory(p); });
}
std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}
bool FillDisk(const std::string& path, std::uint64_t left) {
    return SmallDisk::FillDisk(FolderOf(path), left);
}
// Puts the table's files back as copies (new files, as a restore from a backup makes them), after
// an interrupted delete left its journal for the files that were there.
void RestoredAfterACrash(const std::string& journal) {
    const std::string dir = FolderOf(journal);
    TestDir backup;
    testing::CopyFiles(dir, backup.path());
    testing::LeaveJournalOfDeleteAll(dir);
    for (const char* name : {"T.DB", "T.PX", "T.MB"}) {
        std::filesystem::copy_file(backup.File(name), dir + "/" + name + ".restored");
        std::filesystem::rename(dir + "/" + name + ".restored", dir + "/" + name);
    }
}
// Records 1 and 2 of the first block change places, as a writer that does not sort leaves them.
void OutOfKeyOrder(const std::string& db) {
    auto bytes = base::testing::ReadFileBytes(db);
    std::vector<std::uint8_t> first(bytes.begin() + RecordAt(1, 0), bytes.begin() + RecordAt(1, 1));
    std::vector<std::uint8_t> second(bytes.begin() + RecordAt(1, 1),
                                     bytes.begin() + RecordAt(1, 2));
    Patch(db, RecordAt(1, 0), second);
    Patch(db, RecordAt(1, 1), first);
}
std::vector<Record> FirstTwoSwapped(std::vector<Record> rows) {
    std::swap(rows[0], rows[1]);
    return rows;
}
// The table's files move to a folder of their own; the .DB is reached through a symbolic link.
void ThroughASymbolicLink(const std::string& db) {
    const std::string real = FolderOf(db) + "/real";
    std::filesystem::create_directory(real);
    for (const char* name : {"T.DB", "T.PX", "T.MB"})
        std::filesystem::rename(FolderOf(db) + "/" + name, real + "/" + name);
    std::filesystem::create_symlink(real + "/T.DB", db);
}
void WithAHardLink(const std::string& db) {
    std::filesystem::create_directory(FolderOf(db) + "/other");
    std::filesystem::create_hard_link(db, FolderOf(db) + "/other/T.DB");
}
// A table t of its own beside T, as a copy from a case-sensitive folder brings it.
void WithATwinInLowerCase(const std::string& db) {
    TestDir elsewhere;
    MakeTable(elsewhere.path(), u"t", 5);
    for (const char* name : {"t.DB", "t.PX", "t.MB"})
        std::filesystem::copy_file(elsewhere.File(name), FolderOf(db) + "/" + name);
}
// Drops the zeros that pad the file's last block, as other writers leave it.
void Unpad(const std::string& path) {
    const auto bytes = base::testing::ReadFileBytes(path);
    std::size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == 0) --end;
    ASSERT_NE(end % 4096, 0u);
    std::filesystem::resize_file(path, end);
}

struct Damage {
    const char* what;
    const char* file;  // the file to damage (or to put in place) and the one messages must name
    std::function<void(const std::string& path)> apply;
    Code write = Code::kCorrupt;  // what an insert gives (kOk: the row is added)
    Code read = Code::kCorrupt;   // what the open and scan give (kOk: every row, exactly)
    // The rows as stored, when a state stores them in another order.
    std::function<std::vector<Record>(std::vector<Record>)> stored = [](auto rows) { return rows; };
    bool small_disk = false;  // the table lies on a file system of 1 MiB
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
         Code::kOk},  // one damaged value does not stop writes elsewhere
        {"level-5 header shorter than its level needs", "T.DB",
         [](const std::string& p) {
             Patch(p, 0x02, Le16(0x60));
             std::filesystem::resize_file(p, 0x60);
         }},
        // A write must not put values where records already point (they would show them).
        {"memo pointer out of the file", "T.MB",
         [](const std::string& p) {
             Patch(p.substr(0, p.size() - 2) + "DB", RecordAt(1, 2) + 45, Le32(0x7FFFF0FF));
         }},
        {"memo length against its block", "T.MB",
         [](const std::string& p) {
             Patch(p.substr(0, p.size() - 2) + "DB", RecordAt(1, 2) + 49, Le32(150));
         },
         Code::kOk},
        {"memo block of the wrong kind", "T.MB",
         [](const std::string& p) { Patch(p, 4096, {0x05}); }, Code::kOk},
        {"memo file header", "T.MB",
         [](const std::string& p) { std::filesystem::resize_file(p, 100); }},
        // Companions that are missing or cut short: nothing new is made in their place.
        {"memo file missing", "T.MB", [](const std::string& p) { std::filesystem::remove(p); }},
        {"memo file cut to its header", "T.MB",
         [](const std::string& p) { std::filesystem::resize_file(p, 4096); }},
        {"memo file cut inside a value", "T.MB",
         [](const std::string& p) { std::filesystem::resize_file(p, 4096 + 0x150 + 8); }},
        {"primary index missing", "T.PX", [](const std::string& p) { std::filesystem::remove(p); },
         Code::kCorrupt, Code::kOk},
        {"primary index cut short", "T.PX",
         [](const std::string& p) { std::filesystem::resize_file(p, 2048 + 100); }, Code::kCorrupt,
         Code::kOk},
        {"memo file ending in a short block", "T.MB", Unpad, Code::kOk, Code::kOk},
        // Something other than a file in a file's place: a clear error at once, never a wait.
        {"named pipe for the table", "T.DB", Pipe, Code::kIoError, Code::kIoError},
        {"named pipe for the memo file", "T.MB", Pipe, Code::kIoError, Code::kIoError},
        {"named pipe for the primary index", "T.PX", Pipe, Code::kIoError, Code::kOk},
        {"named pipe for the journal", "T.DB.j2p-journal", Pipe, Code::kIoError, Code::kIoError},
        {"named pipe for the marker", "T.DB.j2p-marker", Pipe, Code::kIoError, Code::kOk},
        {"folder for the memo file", "T.MB", Folder, Code::kIoError, Code::kIoError},
        // Folders as users' folders get: restored, written by other programs, linked, copied.
        {"journal of other files (the table restored after a crash)", "T.DB.j2p-journal",
         RestoredAfterACrash, Code::kCorrupt, Code::kOk},
        {"keyed table stored out of key order", "T.DB", OutOfKeyOrder, Code::kCorrupt, Code::kOk,
         FirstTwoSwapped},
        {"table through a symbolic link, its files beside the real one", "T.DB",
         ThroughASymbolicLink, Code::kOk, Code::kOk},
        {"table with a second name (a hard link)", "T.DB", WithAHardLink, Code::kUnsupported,
         Code::kOk},
        {"table beside one whose name differs only in case", "T.DB", WithATwinInLowerCase,
         Code::kOk, Code::kOk},
        // Room for the marker and the journal but not for the memo the row brings.
        {"disk full", "T.MB", [](const std::string& p) { ASSERT_TRUE(FillDisk(p, 8192)); },
         Code::kDiskFull, Code::kOk, [](auto rows) { return rows; }, true},
    };
}

// Runs one state's statements; should they block (on a named pipe), the pipes are opened from
// the other side so that the test fails instead of hanging.
void WithoutHanging(const std::string& dir, const std::function<void()>& run) {
    auto done = std::async(std::launch::async, run);
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return done.get();
    ADD_FAILURE() << "blocked";
    std::vector<int> fds;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (e.is_fifo()) fds.push_back(::open(e.path().c_str(), O_RDWR | O_NONBLOCK));
    }
    done.get();
    for (int fd : fds) ::close(fd);
}

TEST(Corrupt, EachStateReadsExactlyOrFailsNamingTheFile) {
    std::vector<Record> want;
    for (int k = 1; k <= 60; ++k) want.push_back(Row(k));
    const Record added = {Value::Int(1000), Value::Text(u"added"),
                          Value::Text(FromUtf8(std::string(300, 'n')))};
    for (const Damage& d : Cases()) {
        SCOPED_TRACE(d.what);
        TestDir plain;
        std::unique_ptr<SmallDisk> disk;
        if (d.small_disk) {
            disk = std::make_unique<SmallDisk>("1m");
            if (!disk->mounted()) {
                std::cout << "skipped \"" << d.what
                          << "\": cannot mount a tmpfs here: " << disk->why() << "\n";
                continue;
            }
        }
        const std::string folder = disk ? disk->path() : plain.path();
        MakeTable(folder);
        const std::string path = folder + "/" + d.file;
        d.apply(path);
        const auto before = testing::Snapshot(folder);
        const std::uint64_t free = disk ? disk->free_bytes() : 0;
        auto names_file = [&](const Status& s) {
            EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
        };
        WithoutHanging(folder, [&] {
            Status read;
            auto t = Table::Open(Env::Default(), folder, u"T", Table::Access::kWrite);
            if (!t.ok()) {
                read = t.status();
            } else {
                auto rows = testing::ReadAll(**t);
                read = rows.status();
                if (rows.ok()) {
                    EXPECT_EQ(rows->rows, d.stored(want));
                }
            }
            EXPECT_EQ(read.code(), d.read) << read.message();
            if (!read.ok()) names_file(read);
            if (!t.ok()) return;
            Status write = (*t)->Insert(added, nullptr).status();
            EXPECT_EQ(write.code(), d.write) << write.message();
            if (!write.ok()) {
                names_file(write);
                t->reset();
                EXPECT_TRUE(testing::Snapshot(folder) == before) << "a refused write changed files";
                if (disk) {
                    EXPECT_EQ(disk->free_bytes(), free) << "the space is not free again";
                }
            } else {
                if (d.read == Code::kOk) {
                    auto rows = testing::ReadAll(**t);
                    ASSERT_TRUE(rows.ok()) << rows.status().message();
                    std::vector<Record> now = d.stored(want);
                    now.push_back(added);
                    EXPECT_EQ(rows->rows, now);
                }
                // Only the table's own files took the row; no file was made or removed.
                auto after = testing::Snapshot(folder);
                for (auto& [name, bytes] : after) {
                    if ((name == "T.DB" || name == "T.PX" || name == "T.MB") &&
                        bytes.rfind("-> ", 0) != 0 && before.count(name)) {
                        bytes = before.at(name);
                    }
                }
                EXPECT_TRUE(after == before) << "a write changed another file";
            }
        });
    }
}

// A header whose row count the blocks do not bear out gives both counts, in the words the Jet
// reader uses for its own count, whether a scan or a write finds it.
TEST(Corrupt, ARowCountThatDisagreesGivesBothCounts) {
    const struct {
        std::uint32_t header;
        const char* words;
    } cases[] = {
        {61, "ヘッダーの行数は 61 のはずですが、60 行しか読めませんでした"},
        {59, "ヘッダーにある 59 行より多くの行があります"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        TestDir dir;
        MakeTable(dir);
        Patch(dir.File("T.DB"), 0x06, Le32(c.header));
        auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
        ASSERT_TRUE(t.ok()) << t.status().message();
        const Status read = testing::ReadAll(**t).status();
        const Status write = (*t)->Insert(Row(1000), nullptr).status();
        for (const Status& s : {read, write}) {
            EXPECT_EQ(s.code(), Code::kCorrupt) << s.message();
            EXPECT_NE(s.message().find(std::string("(") + c.words + ")"), std::string::npos)
                << s.message();
        }
    }
}

// A write reads the records of each block it changes anyway: one whose memo or binary value is
// damaged (a pointer onto a block of the wrong kind or a slot holding nothing, a length that
// disagrees with the memo file or does not fit the record) makes the write fail naming the damage,
// instead of reporting success and passing the block on. Blocks the write leaves alone do not
// stand in its way.
TEST(Corrupt, AWriteThatChangesABlockWithADamagedValueFailsNamingIt) {
    // Row 3 (record 3 of block 1) holds its memo in the memo file's first shared block.
    const std::uint64_t pointer = RecordAt(1, 2) + 45, length = pointer + 4;
    struct State {
        const char* what;
        const char* names;  // the file the message names
        std::function<void(const std::string& db)> apply;
    } states[] = {
        {"memo pointer onto a shared block as if it held the value alone", "T.MB",
         [&](const std::string& db) { Patch(db, pointer, Le32(4096 | 0xFF)); }},
        {"memo pointer onto a slot that holds no value", "T.MB",
         [&](const std::string& db) { Patch(db, pointer, Le32(4096 | 0)); }},
        {"memo length against its block", "T.MB",
         [&](const std::string& db) { Patch(db, length, Le32(150)); }},
        {"memo length past the record's leader", "T.DB",
         [&](const std::string& db) {
             Patch(db, pointer, Le32(0));
             Patch(db, length, Le32(50));
         }},
    };
    const Record first = Row(1), last = Row(60);
    Record renamed = first;
    renamed[1] = Value::Text(u"renamed");
    struct Statement {
        const char* what;
        bool in_damaged_block;
        std::function<Status(Table&, const std::vector<Bookmark>&)> run;
    } statements[] = {
        {"insert before the first row", true,
         [](Table& t, const auto&) {
             return t.Insert({Value::Int(0), Value::Text(u"zero"), Value::Null()}, nullptr)
                 .status();
         }},
        {"delete the first row", true,
         [&](Table& t, const auto& bm) { return t.Delete(bm[0], first); }},
        {"update the first row", true,
         [&](Table& t, const auto& bm) { return t.Update(bm[0], first, renamed).status(); }},
        {"delete the last row, in another block", false,
         [&](Table& t, const auto& bm) { return t.Delete(bm[59], last); }},
    };
    for (const State& d : states) {
        for (const Statement& st : statements) {
            SCOPED_TRACE(std::string(d.what) + ", " + st.what);
            TestDir dir;
            MakeTable(dir);
            auto read = testing::ReadTable(dir.path(), "T");
            ASSERT_TRUE(read.ok());
            d.apply(dir.File("T.DB"));
            const auto before = testing::Snapshot(dir.path());
            auto t = Table::Open(Env::Default(), dir.path(), u"T", Table::Access::kWrite);
            ASSERT_TRUE(t.ok()) << t.status().message();
            const Status s = st.run(**t, read->bookmarks);
            if (!st.in_damaged_block) {
                EXPECT_TRUE(s.ok()) << s.message();
                continue;
            }
            EXPECT_EQ(s.code(), Code::kCorrupt) << s.message();
            EXPECT_NE(s.message().find(dir.File(d.names)), std::string::npos) << s.message();
            EXPECT_NE(s.message().find("ブロック 1 の 3 番目"), std::string::npos) << s.message();
            t->reset();
            EXPECT_TRUE(testing::Snapshot(dir.path()) == before) << "a refused write changed files";
        }
    }
}

TEST(Corrupt, AnUnfinishedJournalIsDiscardedAndTheTableRead) {
    TestDir dir;
    MakeTable(dir);
    {
        std::ofstream j(dir.File("T.DB.j2p-journal"), std::ios::binary);
        j << "J2PJRNL2" << '\x01' << "cut off by a crash before it was synced";
    }
    auto rows = testing::ReadTable(dir.path(), "T");
    ASSERT_TRUE(rows.ok()) << rows.status().message();
    EXPECT_EQ(rows->rows.size(), 60u);
    EXPECT_FALSE(std::filesystem::exists(dir.File("T.DB.j2p-journal")));
}

}  // namespace
}  // namespace jet::paradox
