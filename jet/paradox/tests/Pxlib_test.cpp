// Cross-check against an independent implementation of the format (pxlib, used here only):
// pxlib reads what the engine writes, and the engine reads what pxlib writes, value by value;
// and pxlib's index reader reads the .PX of keyed tables with one, two and three index levels.
// Only the field types and values pxlib is known to handle correctly are compared.
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <cstring>

#include "base/Coding.h"
#include "base/DateTime.h"
#include "jet/paradox/testing/IndexCheck.h"
#include "jet/paradox/testing/TestDir.h"

namespace jet::paradox {
using base::DaysFromCivil;
using base::Env;
using base::FromUtf8;
using base::kMsPerDay;
using base::LoadBe;
using base::LoadLe16;
using base::LoadLe32;
using base::TextCodec;
using base::ToUtf8;
using base::Value;

namespace {

using testing::Field;
using testing::TestDir;

TableSchema Schema() {
    TableSchema s;
    s.fields = {
        Field("番号", FieldType::kLong, 4),       Field("食品群", FieldType::kAlpha, 20),
        Field("食品名", FieldType::kAlpha, 100),  Field("キロカロリ", FieldType::kNumber, 8),
        Field("S", FieldType::kShort, 2),         Field("L", FieldType::kLogical, 1),
        Field("D", FieldType::kDate, 4),          Field("T", FieldType::kTime, 4),
        Field("TS", FieldType::kTimestamp, 8),    Field("C", FieldType::kCurrency, 8),
        Field("AI", FieldType::kAutoIncrement, 4)};
    s.code_page = 932;
    return s;
}

// Rows with a value in every field (pxlib misreads blank numbers), Japanese text included.
std::vector<Record> Rows() {
    const char* groups[] = {"穀類", "ｲﾓ及びでん粉類", "ASCII only", "砂糖・甘味類", "髙﨑①"};
    std::vector<Record> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back(
            {Value::Int(i * 7 - 1000), Value::Text(FromUtf8(groups[i % 5])),
             Value::Text(FromUtf8("食品名その" + std::to_string(i) + (i % 3 ? "" : "（生）"))),
             Value::Double(i * 0.25 - 30.5), Value::Int(i % 2 ? -i : i), Value::Bool(i % 3 == 0),
             Value::Date(DaysFromCivil({1900 + i % 200, 1 + i % 12, 1 + i % 28})),
             Value::Time((i * 1234567) % kMsPerDay),
             Value::Timestamp(DaysFromCivil({2000, 1, 1}) * kMsPerDay + i * 60000LL),
             Value::Double(i * 100.5), Value::Int(i + 1)});
    }
    return rows;
}

struct PxDoc {
    pxdoc_t* px = PX_new();
    ~PxDoc() {
        if (px) {
            PX_close(px);
            PX_delete(px);
        }
    }
};

TEST(Pxlib, ReadsWhatWeWrite) {
    TestDir dir;
    ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"ParaTest", Schema()).ok());
    const auto rows = Rows();
    {
        auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(testing::AppendRows(**t, rows).ok());
    }
    PxDoc doc;
    ASSERT_EQ(PX_open_file(doc.px, dir.File("ParaTest.DB").c_str()), 0);
    ASSERT_EQ(PX_set_targetencoding(doc.px, "UTF-8"), 0);
    ASSERT_EQ(PX_get_num_records(doc.px), static_cast<int>(rows.size()));
    ASSERT_EQ(PX_get_num_fields(doc.px), 11);
    EXPECT_EQ(doc.px->px_head->px_doscodepage, 932);
    EXPECT_EQ(doc.px->px_head->px_fileversion, 50);
    auto codec = TextCodec::ForCodePage(932);
    for (int f = 0; f < 11; ++f) {
        std::u16string name;
        pxfield_t* pf = PX_get_field(doc.px, f);
        ASSERT_TRUE((*codec)->Decode(pf->px_fname, name).ok());
        EXPECT_EQ(name, Schema().fields[f].name);
    }
    std::vector<char> rec(doc.px->px_head->px_recordsize);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        SCOPED_TRACE(r);
        ASSERT_NE(PX_get_record(doc.px, r, rec.data()), nullptr);
        char* p = rec.data();
        long l = 0;
        double d = 0;
        short s = 0;
        char b = 0;
        char* str = nullptr;
        ASSERT_GT(PX_get_data_long(doc.px, p, 4, &l), 0);
        EXPECT_EQ(l, rows[r][0].i);
        p += 4;
        for (int f : {1, 2}) {
            const int len = f == 1 ? 20 : 100;
            ASSERT_GT(PX_get_data_alpha(doc.px, p, len, &str), 0);
            EXPECT_EQ(std::string(str), ToUtf8(rows[r][f].text));
            doc.px->free(doc.px, str);
            p += len;
        }
        ASSERT_GT(PX_get_data_double(doc.px, p, 8, &d), 0);
        EXPECT_EQ(d, rows[r][3].d);
        p += 8;
        ASSERT_GT(PX_get_data_short(doc.px, p, 2, &s), 0);
        EXPECT_EQ(s, rows[r][4].i);
        p += 2;
        ASSERT_GT(PX_get_data_byte(doc.px, p, 1, &b), 0);
        EXPECT_EQ(b != 0, rows[r][5].i != 0);
        p += 1;
        ASSERT_GT(PX_get_data_long(doc.px, p, 4, &l), 0);
        EXPECT_EQ(l, rows[r][6].i + 1) << "days from 0001-01-01 counted from 1";
        p += 4;
        ASSERT_GT(PX_get_data_long(doc.px, p, 4, &l), 0);
        EXPECT_EQ(l, rows[r][7].i);
        p += 4;
        ASSERT_GT(PX_get_data_double(doc.px, p, 8, &d), 0);
        EXPECT_EQ(d, static_cast<double>(rows[r][8].i + kMsPerDay));
        p += 8;
        ASSERT_GT(PX_get_data_double(doc.px, p, 8, &d), 0);
        EXPECT_EQ(d, rows[r][9].d);
        p += 8;
        ASSERT_GT(PX_get_data_long(doc.px, p, 4, &l), 0);
        EXPECT_EQ(l, rows[r][10].i);
    }
}

TEST(Pxlib, WeReadWhatItWrites) {
    TestDir dir;
    const auto schema = Schema();
    const auto rows = Rows();
    auto codec = TextCodec::ForCodePage(932);
    {
        PxDoc doc;
        std::vector<std::string> names;
        for (const FieldDef& f : schema.fields) {
            std::string n;
            ASSERT_TRUE((*codec)->Encode(f.name, n).ok());
            names.push_back(n);
        }
        auto* fields =
            static_cast<pxfield_t*>(doc.px->malloc(doc.px, sizeof(pxfield_t) * 11, "fields"));
        for (int i = 0; i < 11; ++i) {
            fields[i].px_fname =
                static_cast<char*>(doc.px->malloc(doc.px, names[i].size() + 1, "name"));
            std::memcpy(fields[i].px_fname, names[i].c_str(), names[i].size() + 1);
            fields[i].px_ftype = static_cast<char>(schema.fields[i].type);
            fields[i].px_flen = schema.fields[i].size;
            fields[i].px_fdc = 0;
        }
        ASSERT_EQ(
            PX_create_file(doc.px, fields, 11, dir.File("PXOUT.DB").c_str(), pxfFileTypNonIndexDB),
            0);
        doc.px->px_head->px_fileversion = 50;
        doc.px->px_head->px_doscodepage = 932;
        ASSERT_EQ(PX_set_inputencoding(doc.px, "UTF-8"), 0);
        ASSERT_EQ(PX_set_targetencoding(doc.px, "CP932"), 0);
        std::vector<char> rec(doc.px->px_head->px_recordsize);
        for (const Record& r : rows) {
            std::fill(rec.begin(), rec.end(), 0);
            char* p = rec.data();
            PX_put_data_long(doc.px, p, 4, static_cast<int>(r[0].i));
            p += 4;
            for (int f : {1, 2}) {
                const int len = f == 1 ? 20 : 100;
                std::string s = ToUtf8(r[f].text);
                PX_put_data_alpha(doc.px, p, len, s.data());
                p += len;
            }
            PX_put_data_double(doc.px, p, 8, r[3].d);
            p += 8;
            PX_put_data_short(doc.px, p, 2, static_cast<short>(r[4].i));
            p += 2;
            PX_put_data_byte(doc.px, p, 1, r[5].i ? 1 : 0);
            p += 1;
            PX_put_data_long(doc.px, p, 4, static_cast<int>(r[6].i + 1));
            p += 4;
            PX_put_data_long(doc.px, p, 4, static_cast<int>(r[7].i));
            p += 4;
            PX_put_data_double(doc.px, p, 8, static_cast<double>(r[8].i + kMsPerDay));
            p += 8;
            PX_put_data_double(doc.px, p, 8, r[9].d);
            p += 8;
            PX_put_data_long(doc.px, p, 4, static_cast<int>(r[10].i));
            ASSERT_GE(PX_put_record(doc.px, rec.data()), 0);
        }
    }
    auto t = Table::Open(Env::Default(), dir.path(), u"pxout", Table::Access::kRead);
    ASSERT_TRUE(t.ok()) << t.status().message();
    EXPECT_EQ((*t)->schema().code_page, 932);
    for (int i = 0; i < 11; ++i) EXPECT_EQ((*t)->schema().fields[i].name, schema.fields[i].name);
    auto read = testing::ReadAll(**t);
    ASSERT_TRUE(read.ok()) << read.status().message();
    ASSERT_EQ(read->rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (int f = 0; f < 11; ++f)
            EXPECT_TRUE(read->rows[r][f] == rows[r][f]) << "row " << r << " field " << f;
    }
}

// One record of a .PX as the file holds it, in the order of the chain of its blocks.
struct IndexRecord {
    int block;      // the .PX block holding it
    int points_to;  // a .DB block (lowest level) or a .PX block (the levels above)
    int count;
    bool operator==(const IndexRecord&) const = default;
};

std::vector<IndexRecord> ChainOrder(const std::vector<std::uint8_t>& px, int key_bytes) {
    const int rec = LoadLe16(&px[0]);
    const int head = LoadLe16(&px[2]);
    const int bs = px[5] * 1024;
    auto short_at = [](const std::uint8_t* p) { return static_cast<int>(LoadBe(p, 2) ^ 0x8000u); };
    std::vector<IndexRecord> out;
    for (int b = LoadLe16(&px[0x0E]); b != 0;) {
        const std::uint8_t* p = &px[head + static_cast<std::size_t>(b - 1) * bs];
        const int n = static_cast<std::int16_t>(LoadLe16(p + 4)) / rec + 1;
        for (int j = 0; j < n; ++j) {
            const std::uint8_t* r = p + 6 + j * rec;
            out.push_back({b, short_at(r + key_bytes), short_at(r + key_bytes + 2)});
        }
        b = LoadLe16(p);
    }
    return out;
}

TEST(Pxlib, ReadsOurPrimaryIndexAtOneTwoAndThreeLevels) {
    // pxlib reads the index records one by one through the chain of blocks that starts at the
    // header's first block, as many as the header's record count; with two levels it takes the
    // records of the chain's first block for the upper level and all others for the lowest,
    // whose counts must add up to the table's, and then finds rows through them. It has no
    // notion of a middle level, although the format texts describe any number of levels: with
    // three, its reader is checked up to the records it reads, finding rows only up to two.
    struct Case {
        const char* what;
        int rows;
        int block_size;
        int levels;
    };
    for (const Case& c : {Case{"one level", 300, 4096, 1},
                          Case{"two levels: 450,000 keys of the program's table", 450000, 4096, 2},
                          Case{"three levels: 1 KiB blocks", 80000, 1024, 3}}) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        ASSERT_TRUE(Table::Create(Env::Default(), dir.path(), u"ParaTest",
                                  testing::FoodSchema(1, c.block_size))
                        .ok());
        {
            auto t = Table::Open(Env::Default(), dir.path(), u"ParaTest", Table::Access::kWrite);
            ASSERT_TRUE(t.ok());
            auto app = (*t)->BeginAppend();
            ASSERT_TRUE(app.ok());
            for (int i = 0; i < c.rows; ++i) {
                ASSERT_TRUE((*app)->Add(testing::FoodRow(3 * i, u"穀類", u"こめ", i * 0.5)).ok());
            }
            ASSERT_TRUE((*app)->Commit().ok());
        }
        testing::ExpectIndexInStep(dir.path(), "ParaTest");
        const auto px = base::testing::ReadFileBytes(dir.File("ParaTest.PX"));
        EXPECT_EQ(px[0x20], c.levels);
        const auto chain = ChainOrder(px, 4);
        EXPECT_EQ(chain.size(), LoadLe32(&px[0x06])) << "the header counts the chain's records";
        EXPECT_EQ(chain.back().block, LoadLe16(&px[0x10])) << "and names its last block";
        std::vector<int> blocks;
        for (const IndexRecord& r : chain) {
            if (blocks.empty() || blocks.back() != r.block) blocks.push_back(r.block);
        }
        EXPECT_EQ(static_cast<int>(blocks.size()), LoadLe16(&px[0x0C])) << "every block in it";

        PxDoc index;
        ASSERT_EQ(PX_open_file(index.px, dir.File("ParaTest.PX").c_str()), 0);
        ASSERT_EQ(PX_read_primary_index(index.px), 0);
        ASSERT_EQ(index.px->px_datalen, static_cast<int>(chain.size()));
        const auto* read = static_cast<const pxpindex_t*>(index.px->px_data);
        for (std::size_t j = 0; j < chain.size(); ++j) {
            ASSERT_EQ((IndexRecord{read[j].myblocknumber, read[j].blocknumber, read[j].numrecords}),
                      chain[j])
                << j;
        }
        if (c.levels > 2) continue;
        PxDoc db;
        ASSERT_EQ(PX_open_file(db.px, dir.File("ParaTest.DB").c_str()), 0);
        ASSERT_EQ(PX_add_primary_index(db.px, index.px), 0);
        std::vector<char> rec(db.px->px_head->px_recordsize);
        for (int r = 0; r < c.rows; r += std::max(1, c.rows / 500)) {
            ASSERT_NE(PX_get_record(db.px, r, rec.data()), nullptr) << r;
            long key = 0;
            ASSERT_GT(PX_get_data_long(db.px, rec.data(), 4, &key), 0);
            EXPECT_EQ(key, 3 * r);
        }
    }
}

}  // namespace
}  // namespace jet::paradox
