// Benchmark of the show command's path on a large table: Open until the grid's first paint,
// against a plain scan of the same table through the provider, and the peak memory of the
// show against the table file's size.
//
//   grid_bench make DIR ROWS   writes DIR/Bench.DB with ROWS rows of four columns
//   grid_bench scan DIR        reads every row through the provider; prints the seconds
//   grid_bench show DIR        opens SELECT * in the grid and paints it once; prints the
//                              seconds, the peak resident memory and the table file's size
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Env.h"
#include "base/TextCodec.h"
#include "db/TADOQuery.h"
#include "forms/TDBGrid.h"
#include "forms/TDataSource.h"
#include "jet/paradox/ParadoxTable.h"
#include "jet/statements/JetProvider.h"
#include "provider/Provider.h"

namespace {

using base::Value;

const char16_t kTable[] = u"Bench";

// Make, which writes the table directly, does not need this text; Scan parses it itself and Show
// hands it to the query, so both reach the table with the same settings.
std::u16string ConnectionText(const std::string& dir) {
    return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + base::FromUtf8(dir) +
           u";Extended Properties=\"Paradox 5.x\";Mode=ReadWrite";
}

// On Linux ru_maxrss is in KiB and only grows, so it also covers memory used before the query was
// opened.
long PeakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Unlike the peak, this can fall again. The second number in statm is resident pages, and the
// factor 4 takes a page as 4 KiB: 2560 pages give 10240. A file that cannot be opened or parsed
// gives 0.
long CurrentKiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Returning 1 lets a caller report and leave in a single return statement.
int Fail(const std::string& what) {
    std::fprintf(stderr, "grid_bench: %s\n", what.c_str());
    return 1;
}

int Make(const std::string& dir, long rows) {
    base::Env* env = base::Env::Default();
    jet::paradox::TableSchema schema;
    schema.fields = {{u"番号", jet::paradox::FieldType::kLong, 4},
                     {u"食品群", jet::paradox::FieldType::kAlpha, 20},
                     {u"食品名", jet::paradox::FieldType::kAlpha, 40},
                     {u"キロカロリ", jet::paradox::FieldType::kNumber, 8}};
    (void)jet::paradox::Table::Drop(env, dir, kTable);
    // The status of the Drop before this is discarded, so having no old table does not end the
    // run. Create decides whether the work can go on.
    if (base::Status s = jet::paradox::Table::Create(env, dir, kTable, schema); !s.ok())
        return Fail(s.message());
    auto table = jet::paradox::Table::Open(env, dir, kTable, jet::paradox::Table::Access::kWrite);
    if (!table.ok()) return Fail(table.status().message());
    auto append = (*table)->BeginAppend();
    if (!append.ok()) return Fail(append.status().message());
    static const char16_t* kGroups[] = {u"穀類", u"いも及びでん粉類", u"豆類", u"野菜類",
                                        u"果実類"};
    // Each row follows from i alone, so repeated runs write the same data. For i = 902 the key is
    // 903, the group is index 2 and the number is 2 + 0.5 = 2.5.
    for (long i = 0; i < rows; ++i) {
        std::u16string name = u"食品" + base::FromUtf8(std::to_string(i));
        jet::paradox::Record r = {Value::Int(i + 1), Value::Text(kGroups[i % 5]),
                                  Value::Text(std::move(name)), Value::Double((i % 900) + 0.5)};
        if (base::Status s = (*append)->Add(r); !s.ok()) return Fail(s.message());
    }
    if (base::Status s = (*append)->Commit(); !s.ok()) return Fail(s.message());
    return 0;
}

int Scan(const std::string& dir) {
    QElapsedTimer t;
    // Timing starts before the provider is made, so parsing, opening and the session all count
    // towards the scan.
    t.start();
    auto provider = jet::MakeJetProvider(base::Env::Default());
    provider::OpenParams params;
    auto props = provider::ConnectionProperties::Parse(ConnectionText(dir));
    if (!props.ok()) return Fail(props.status().message());
    params.properties = *props;
    params.mode = provider::AccessMode::kReadWrite;
    // The source, session and result are locals declared in that order, so they are destroyed in
    // reverse: the rowset goes first and the source after its session.
    auto source = provider->Open(params);
    if (!source.ok()) return Fail(source.status().message());
    auto session = (*source)->OpenSession();
    if (!session.ok()) return Fail(session.status().message());
    auto result = (*session)->Execute(u"SELECT * FROM Bench \r\n", provider::CommandOptions{});
    if (!result.ok()) return Fail(result.status().message());
    provider::Row row;
    provider::Bookmark bm = 0;
    long n = 0;
    for (;;) {
        auto more = result->rowset->Next(row, bm);
        if (!more.ok()) return Fail(more.status().message());
        // Next reports failure through its status and the end of the rows through a false value,
        // so the status has to be tested first.
        if (!*more) break;
        ++n;
    }
    std::printf("scan_rows %ld\nscan_seconds %.3f\n", n, t.elapsed() / 1000.0);
    return 0;
}

int Show(const std::string& dir, int argc, char** argv) {
    // Qt needs the application object before any widget, and it must outlive them. Declaring it
    // ahead of owner ensures this, because owner is destroyed first and deletes the grid, the
    // source and the query, in that order. QApplication also keeps a reference to argc, which
    // lives as long as this call.
    QApplication app(argc, argv);
    TComponent owner(nullptr);
    auto* query = new TADOQuery(&owner);
    auto* source = new TDataSource(&owner);
    auto* grid = new TDBGrid(&owner);
    source->SetDataSet(query);
    grid->SetDataSource(source);
    QWidget* view = grid->View();
    view->resize(416, 323);
    view->show();
    // Painting the empty grid now keeps the cost of first showing the window out of the timing and
    // puts its memory into the starting figure.
    view->repaint();
    const long before = CurrentKiB();

    QElapsedTimer t;
    t.start();
    query->SetConnectionString(QString::fromStdU16String(ConnectionText(dir)));
    // Controls stay disabled while the old query is closed and the new one opened; EnableControls
    // follows once the rows are there.
    query->DisableControls();
    query->Close();
    query->SQL().Clear();
    query->SQL().Add(QStringLiteral("SELECT * FROM Bench "));
    try {
        query->Open();
    } catch (const Exception& e) {
        return Fail(e.Message().toStdString());
    }
    // This reading separates the time for Open from the total, which also includes enabling the
    // controls and painting.
    const double opened = t.elapsed() / 1000.0;
    query->EnableControls();
    // repaint draws at once. An update would only queue a paint event, and no event loop runs here
    // to deliver it.
    grid->View()->viewport()->repaint();
    const double seconds = t.elapsed() / 1000.0;

    long long file = 0;
    // The size is the offset of the file's end. It stays 0 if the file cannot be opened.
    if (FILE* f = std::fopen((dir + "/Bench.DB").c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        file = std::ftell(f);
        std::fclose(f);
    }
    std::printf("show_rows %d\nshow_seconds %.3f\nshow_open_seconds %.3f\n",
                grid->View()->model()->rowCount(), seconds, opened);
    // The peak is read after the paint, so it includes whatever the grid used.
    std::printf("file_kib %lld\nrss_before_open_kib %ld\npeak_rss_kib %ld\n", file / 1024, before,
                PeakKiB());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Fail("usage: grid_bench make DIR ROWS | scan DIR | show DIR");
    const std::string mode = argv[1], dir = argv[2];
    jet::InstallJetProvider();
    // make needs an explicit row count; without one, control falls through to the final Fail.
    if (mode == "make" && argc > 3) return Make(dir, std::atol(argv[3]));
    if (mode == "scan") return Scan(dir);
    if (mode == "show") return Show(dir, argc, argv);
    return Fail("unknown mode " + mode);
}
