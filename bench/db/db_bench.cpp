// db_bench: how a query's Open of a large table compares with a plain scan of the same table
// through the provider, in time and in memory against the table file's size.
//   db_bench create DIR ROWS   makes DIR/Bench.DB (four columns like the program's table)
//   db_bench scan DIR          SELECT * through a provider session, rows read and dropped
//   db_bench open DIR          TADOQuery Open (every row into the client cursor)
// Each run prints one line "<what> ms=<time> peak_kb=<VmHWM> ...".
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "db/Exception.h"
#include "db/TADOQuery.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/statements/JetProvider.h"
#include "provider/ProviderCatalog.h"

namespace {

// The kernel's high-water mark covers the whole process since it started and never falls, so
// figures compare fairly only when each mode runs in its own process. Without a VmHWM line the
// result is -1.
long PeakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // Matching at position 0 makes this a prefix test. Skipping the six characters of the
        // label leaves a number that atol reads up to the unit, so "VmHWM:  5120 kB" gives 5120.
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

QString Text(const std::string& dir) {
    return QStringLiteral(
               "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;"
               "Extended Properties=\"Paradox 5.x;\"")
        .arg(QString::fromStdString(dir));
}

int Create(const std::string& dir, long rows) {
    using namespace jet::paradox;
    TableSchema schema;
    schema.fields = {{u"番号", FieldType::kLong, 4},
                     {u"食品群", FieldType::kAlpha, 20},
                     {u"食品名", FieldType::kAlpha, 60},
                     {u"キロカロリ", FieldType::kLong, 4}};
    base::Env* env = base::Env::Default();
    if (auto s = Table::Create(env, dir, u"Bench", schema); !s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
    }
    auto table = Table::Open(env, dir, u"Bench", Table::Access::kWrite);
    // The comma expression prints the message and then yields 1 as the exit code. The other
    // one-line error returns here work the same way.
    if (!table.ok()) return std::fprintf(stderr, "%s\n", table.status().message().c_str()), 1;
    auto app = (*table)->BeginAppend();
    if (!app.ok()) return std::fprintf(stderr, "%s\n", app.status().message().c_str()), 1;
    Record r(4);
    for (long k = 0; k < rows; ++k) {
        r[0] = base::Value::Int(k + 1);
        // Row 0 and every third row after it get the longer text, since k % 3 is 0 there; the rows
        // between get the shorter one.
        r[1] = base::Value::Text(k % 3 ? u"穀類" : u"いも及びでん粉類");
        // The last character cycles through 80 consecutive code points from U+3042 to U+3091, so k
        // = 80 repeats the text of k = 0.
        r[2] = base::Value::Text(u"こめ［水稲穀粒］玄米 " +
                                 std::u16string(1, static_cast<char16_t>(u'あ' + k % 80)));
        r[3] = base::Value::Int(k % 900);
        if (auto s = (*app)->Add(r); !s.ok())
            return std::fprintf(stderr, "%s\n", s.message().c_str()), 1;
    }
    // Commit comes once, after the last Add; a failed Add returns without reaching it.
    if (auto s = (*app)->Commit(); !s.ok())
        return std::fprintf(stderr, "%s\n", s.message().c_str()), 1;
    return 0;
}

int Scan(const std::string& dir) {
    ConnectionObject c;
    ConnectionObject::Settings s;
    s.connection_string = Text(dir);
    // The clock starts before the connection opens, so the scan time includes connecting and
    // executing as well as reading.
    const auto start = std::chrono::steady_clock::now();
    c.Open(*provider::ProviderCatalog::Standard(), s);
    provider::CommandResult r = c.Execute(QStringLiteral("SELECT * FROM Bench \r\n"), {});
    provider::Row row;
    provider::Bookmark bm = 0;
    long n = 0;
    for (;;) {
        // One row and one bookmark are reused for the whole loop, so no rows pile up in this
        // function.
        auto more = r.rowset->Next(row, bm);
        if (!more.ok()) return std::fprintf(stderr, "%s\n", more.status().message().c_str()), 1;
        if (!*more) break;
        ++n;
    }
    std::printf("scan ms=%.0f peak_kb=%ld rows=%ld\n", Ms(start), PeakKb(), n);
    return 0;
}

int Open(const std::string& dir) {
    TADOQuery q(nullptr);
    q.SetConnectionString(Text(dir));
    q.SQL().Add(QStringLiteral("SELECT * FROM Bench "));
    const auto start = std::chrono::steady_clock::now();
    q.Open();
    // The figures are taken while the query is still open, so the peak includes its cursor. The
    // cursor size is cut down to whole KiB.
    std::printf("open ms=%.0f peak_kb=%ld rows=%d cursor_kb=%zu\n", Ms(start), PeakKb(),
                q.RecordCount(), q.CursorMemoryUsed() / 1024);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return std::fprintf(stderr, "usage: db_bench create|scan|open DIR [ROWS]\n"), 2;
    const std::string what = argv[1], dir = argv[2];
    jet::InstallJetProvider();
    try {
        // Without a third argument, create writes one million rows.
        if (what == "create") return Create(dir, argc > 3 ? std::atol(argv[3]) : 1'000'000);
        if (what == "scan") return Scan(dir);
        if (what == "open") return Open(dir);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
    // An unknown mode ends with 2, the same code as a usage error.
    return 2;
}
