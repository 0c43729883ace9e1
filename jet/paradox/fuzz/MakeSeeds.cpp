// Writes the fuzzer's seed corpus: small tables made by the engine itself (keyed and unkeyed,
// with memos in and out of the .MB, every field type), each packed as the fuzzer expects, and a
// level-5 header cut shorter than its level needs (the reader must not read past its end).
//   paradox_fuzz_seeds OUTPUT_DIR
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/TextCodec.h"
#include "base/testing/Files.h"
#include "jet/paradox/ParadoxTable.h"

namespace {

using namespace jet;
using base::Decimal;
using base::Env;
using base::FromUtf8;
using base::Value;
using base::testing::ReadFile;

using namespace jet::paradox;

FieldDef F(const char* name, FieldType t, int size) {
    return {FromUtf8(name), t, static_cast<std::uint16_t>(size)};
}

// The fuzzer's input: [u32 .DB length][u32 .MB length][.DB][.MB][.PX].
void Pack(const std::string& path, const std::string& db, const std::string& mb,
          const std::string& px) {
    std::ofstream o(path, std::ios::binary);
    // The .PX gets no length: it is whatever follows the first 8 + .DB + .MB bytes. The lengths go
    // out in the machine's own byte order, which is how the fuzzer copies them back in.
    for (std::size_t n : {db.size(), mb.size()}) {
        const std::uint32_t v = static_cast<std::uint32_t>(n);
        o.write(reinterpret_cast<const char*>(&v), 4);
    }
    o << db << mb << px;
}

bool Make(const std::string& work, const std::string& out, const char* name, const TableSchema& s,
          const std::vector<Record>& rows) {
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    if (!Table::Create(Env::Default(), work, u"F", s).ok()) return false;
    auto t = Table::Open(Env::Default(), work, u"F", Table::Access::kWrite);
    if (!t.ok()) return false;
    auto app = (*t)->BeginAppend();
    if (!app.ok()) return false;
    for (const Record& r : rows) {
        if (!(*app)->Add(r).ok()) return false;
    }
    if (!(*app)->Commit().ok()) return false;
    auto file = [&](const char* ext) {
        const std::string p = work + "/F" + ext;
        return std::filesystem::exists(p) ? ReadFile(p) : std::string();
    };
    Pack(out + "/" + name, file(".DB"), file(".MB"), file(".PX"));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string out = argv[1];
    const std::string work = std::filesystem::temp_directory_path() / "j2p-seeds";
    std::filesystem::create_directories(out);
    TableSchema food;
    food.fields = {F("番号", FieldType::kLong, 4), F("食品群", FieldType::kAlpha, 20),
                   F("食品名", FieldType::kAlpha, 30), F("キロカロリ", FieldType::kNumber, 8)};
    food.key_fields = 1;
    food.block_size = 1024;
    std::vector<Record> rows;
    for (int i = 0; i < 40; ++i) {
        rows.push_back({Value::Int(i), Value::Text(u"穀類"),
                        Value::Text(FromUtf8("食品" + std::to_string(i))), Value::Double(i * 1.5)});
    }
    bool ok = Make(work, out, "keyed", food, rows);
    {
        std::string db = ReadFile(out + "/keyed").substr(8, 0x60);
        db[2] = 0x60;  // header size 0x60: less than the 0x78 a level-5 header takes
        db[3] = 0;
        Pack(out + "/short-level5-header", db, "", "");
    }
    food.key_fields = 0;
    ok &= Make(work, out, "unkeyed", food, {rows.begin(), rows.begin() + 3});
    TableSchema all;
    all.fields = {F("A", FieldType::kAlpha, 4),      F("D", FieldType::kDate, 4),
                  F("S", FieldType::kShort, 2),      F("C", FieldType::kCurrency, 8),
                  F("L", FieldType::kLogical, 1),    F("M", FieldType::kMemo, 11),
                  F("B", FieldType::kBlob, 10),      F("T", FieldType::kTime, 4),
                  F("TS", FieldType::kTimestamp, 8), F("AI", FieldType::kAutoIncrement, 4),
                  F("BCD", FieldType::kBcd, 2),      F("Y", FieldType::kBytes, 3)};
    all.block_size = 1024;
    Decimal d;
    d.mantissa = 12345;
    d.scale = 2;
    ok &= Make(work, out, "alltypes", all,
               {Record(12, Value::Null()),
                {Value::Text(u"ab"), Value::Date(700000), Value::Int(-5), Value::Double(2.5),
                 Value::Bool(true), Value::Text(FromUtf8(std::string(300, 'x'))),
                 Value::Bytes("blob"), Value::Time(1000), Value::Timestamp(1000), Value::Null(),
                 Value::Dec(d), Value::Bytes("yy")}});
    all.fields.insert(all.fields.begin(), F("K", FieldType::kLong, 4));
    all.key_fields = 1;
    ok &= Make(work, out, "keyedmemo", all,
               {{Value::Int(1), Value::Text(u"a"), Value::Null(), Value::Null(), Value::Null(),
                 Value::Null(), Value::Text(FromUtf8(std::string(3000, 'y'))),
                 Value::Bytes(std::string(40, 'b')), Value::Null(), Value::Null(), Value::Null(),
                 Value::Null(), Value::Null()}});
    std::filesystem::remove_all(work);
    return ok ? 0 : 1;
}
