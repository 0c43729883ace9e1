// libFuzzer target for the table engine: the input is a table's files,
// [u32 .DB length][u32 .MB length][.DB][.MB][.PX], put into an in-memory folder (an empty part
// is a file that is not there). Opens the table, reads every row, then tries one insert, which
// must fail cleanly or succeed; any crash, hang or overrun is a bug.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/testing/MemEnv.h"
#include "jet/paradox/ParadoxTable.h"

namespace {

// Files may grow this far: an insert adds a block or a memo at the end, never more.
constexpr std::uint64_t kMaxFileBytes = 64u << 20;

void Put(base::MemEnv& env, const std::string& path, const std::uint8_t* data, std::size_t n) {
    if (n == 0) return;
    auto f = env.Open(path, base::OpenMode::kCreate);
    if (f.ok()) (void)(*f)->WriteAt(0, data, n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jet;
    using namespace jet::paradox;
    if (size < 8) return 0;
    std::uint32_t db_len = 0, mb_len = 0;
    std::memcpy(&db_len, data, 4);
    std::memcpy(&mb_len, data + 4, 4);
    data += 8;
    size -= 8;
    if (db_len > size) db_len = static_cast<std::uint32_t>(size);
    if (mb_len > size - db_len) mb_len = static_cast<std::uint32_t>(size - db_len);
    base::MemEnv env;
    env.SetMaxFileSize(kMaxFileBytes);
    if (!env.CreateDir("/t").ok()) return 0;
    Put(env, "/t/F.DB", data, db_len);
    Put(env, "/t/F.MB", data + db_len, mb_len);
    Put(env, "/t/F.PX", data + db_len + mb_len, size - db_len - mb_len);
    auto t = Table::Open(&env, "/t", u"F", Table::Access::kWrite, 0);
    if (!t.ok()) return 0;
    if (auto c = (*t)->Scan(); c.ok()) {
        Record row;
        Bookmark bm;
        for (int i = 0; i < 100000; ++i) {
            auto more = (*c)->Next(row, bm);
            if (!more.ok() || !*more) break;
        }
    }
    Record row((*t)->schema().fields.size(), base::Value::Null());
    if (!row.empty()) row[0] = base::Value::Int(1);
    (void)(*t)->Insert(row, nullptr);
    return 0;
}
