// libFuzzer target for the table reader: the input is a table's .DB file and, after it, its
// .MB file ([u32 length of the .DB][.DB bytes][.MB bytes]). Opens it, reads every row, then
// tries one write, which must fail cleanly or succeed; any crash, hang or overrun is a bug.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "jet/paradox/ParadoxTable.h"

namespace {

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t n) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, n, f);
        std::fclose(f);
    }
}

std::string Dir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/j2p-fuzz-XXXXXX";
        return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jet;
    using namespace jet::paradox;
    if (size < 4) return 0;
    std::uint32_t db_len = 0;
    std::memcpy(&db_len, data, 4);
    data += 4;
    size -= 4;
    if (db_len > size) db_len = static_cast<std::uint32_t>(size);
    const std::string dir = Dir();
    WriteFile(dir + "/F.DB", data, db_len);
    WriteFile(dir + "/F.MB", data + db_len, size - db_len);
    ::unlink((dir + "/F.PX").c_str());
    ::unlink((dir + "/F.DB.j2p-journal").c_str());
    auto t = Table::Open(Env::Default(), dir, u"F", Table::Access::kWrite, 0);
    if (!t.ok()) return 0;
    if (auto c = (*t)->Scan(); c.ok()) {
        Record row;
        Bookmark bm;
        for (int i = 0; i < 100000; ++i) {
            auto more = (*c)->Next(row, bm);
            if (!more.ok() || !*more) break;
        }
    }
    Record row((*t)->schema().fields.size(), Value::Null());
    if (!row.empty()) row[0] = Value::Int(1);
    (void)(*t)->Insert(row, nullptr);
    return 0;
}
