// Appends and scans N rows of the program's table shape (Long key, Alpha 20, Alpha 100, Number;
// code page 932, Japanese text) with the engine, then does the same with pxlib as the baseline,
// and prints rows per second and the ratios. Memory: the peak resident size after each phase.
//   paradox_bench DIR [ROWS] [PXLIB_ROWS] [shuffled]   (shuffled: keys in a scattered order)
extern "C" {
#include <paradox.h>
}
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "jet/paradox/ParadoxTable.h"

namespace {

using namespace jet;
using base::Code;
using base::Env;
using base::FromUtf8;
using base::Status;
using base::Value;

using namespace jet::paradox;
using Clock = std::chrono::steady_clock;

// Both engines choose a group by row number modulo these six entries, so equal row numbers get
// equal text. Changing the count means changing the literal 6 in the pxlib loop too.
const char* kGroups[] = {"穀類", "いも及びでん粉類", "砂糖及び甘味類", "豆類", "種実類", "野菜類"};

// In code page 932 the fixed part takes 17 bytes, so even a 19-digit number stays well inside the
// 100-byte field.
std::string NameOf(std::int64_t i) { return "食品名 その" + std::to_string(i) + "（生）"; }

// This peak never falls, so the order of readings matters: the engine's append is measured before
// the scan and pxlib can raise it.
long PeakRssKb() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int Fail(const Status& s) {
    std::fprintf(stderr, "error: %s\n", s.message().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string dir = argv[1];
    const std::int64_t rows = argc > 2 ? std::atoll(argv[2]) : 1000000;
    // The baseline may use fewer rows, which is why the results are compared as rates and not as
    // times.
    const std::int64_t px_rows = argc > 3 ? std::atoll(argv[3]) : rows;
    const bool shuffled = argc > 4 && std::string(argv[4]) == "shuffled";
    std::filesystem::create_directories(dir);
    // Removing a file that does not exist is not an error, so a first run passes through here too.
    std::filesystem::remove(dir + "/ParaTest.DB");
    std::filesystem::remove(dir + "/ParaTest.PX");

    TableSchema s;
    s.fields = {{u"番号", FieldType::kLong, 4},
                {FromUtf8("食品群"), FieldType::kAlpha, 20},
                {FromUtf8("食品名"), FieldType::kAlpha, 100},
                {FromUtf8("キロカロリ"), FieldType::kNumber, 8}};
    s.fields[0].name = FromUtf8("番号");
    // One key field makes the first column, the Long number, the key.
    s.key_fields = 1;
    s.block_size = 4096;
    if (Status st = Table::Create(Env::Default(), dir, u"ParaTest", s); !st.ok()) return Fail(st);
    std::vector<std::u16string> groups;
    for (const char* g : kGroups) groups.push_back(FromUtf8(g));

    const long rss0 = PeakRssKb();
    double append_s = 0, scan_s = 0;
    {
        // The block ends the life of the writing table before the same table is opened again for
        // reading.
        auto t = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kWrite);
        if (!t.ok()) return Fail(t.status());
        const auto t0 = Clock::now();
        auto app = (*t)->BeginAppend();
        if (!app.ok()) return Fail(app.status());
        Record r(4);
        // When shuffled, the formula gives each key from 1 to rows once, provided rows is not a
        // multiple of 7919. With 10 rows, n = 1 gives 7919 % 10 + 1 = 10, n = 2 gives 9 and n = 10
        // gives 1.
        for (std::int64_t n = 1; n <= rows; ++n) {
            // A fixed permutation of 1..rows when shuffled (multiplying by a number prime to it).
            const std::int64_t i = shuffled ? (n * 7919) % rows + 1 : n;
            r[0] = Value::Int(i);
            // The group, name and number follow the key i and not the counter n, so both orders
            // store the same set of rows.
            r[1] = Value::Text(groups[i % groups.size()]);
            r[2] = Value::Text(FromUtf8(NameOf(i)));
            r[3] = Value::Double(i * 0.5);
            if (Status st = (*app)->Add(r); !st.ok()) return Fail(st);
        }
        if (Status st = (*app)->Commit(); !st.ok()) return Fail(st);
        // Taken after Commit, so work put off until then is counted.
        append_s = Seconds(t0);
    }
    const long rss_append = PeakRssKb();
    {
        auto t = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kRead);
        if (!t.ok()) return Fail(t.status());
        const auto t0 = Clock::now();
        auto c = (*t)->Scan();
        if (!c.ok()) return Fail(c.status());
        Record r;
        Bookmark b;
        std::int64_t n = 0;
        double sum = 0;
        while (true) {
            auto more = (*c)->Next(r, b);
            if (!more.ok()) return Fail(more.status());
            if (!*more) break;
            ++n;
            // Using the number and the text length makes the loop depend on decoded values. Row 2
            // adds 1.0 for its number and 10 for its UTF-16 units, 11.0 in all.
            sum += r[3].d + static_cast<double>(r[2].text.size());
        }
        scan_s = Seconds(t0);
        // A scan that loses or repeats rows must not produce a speed figure, so a wrong count ends
        // the run.
        if (n != rows) return Fail(Status(Code::kInternal, "row count " + std::to_string(n)));
        std::printf("checksum %.1f\n", sum);
    }
    // One grid edit on the full table: insert a row in the middle, then update it.
    double insert_s = 0, update_s = 0;
    {
        auto t = Table::Open(Env::Default(), dir, u"ParaTest", Table::Access::kWrite);
        if (!t.ok()) return Fail(t.status());
        // The appended keys run from 1 to rows, so -5 cannot collide with one of them.
        Record r = {Value::Int(-5), Value::Text(groups[0]), Value::Text(u"x"), Value::Double(1)};
        Record stored;
        auto t0 = Clock::now();
        // Insert returns the new row's bookmark and fills stored; Update below takes both, to name
        // the row and give its old contents.
        auto bm = (*t)->Insert(r, &stored);
        if (!bm.ok()) return Fail(bm.status());
        insert_s = Seconds(t0);
        // Only the third field changes, so the key stays as it was.
        Record changed = stored;
        changed[2] = Value::Text(u"y");
        t0 = Clock::now();
        if (auto u = (*t)->Update(*bm, stored, changed); !u.ok()) return Fail(u.status());
        update_s = Seconds(t0);
    }

    // The baseline: pxlib appending the same rows to an unkeyed table, then reading them back.
    double px_append_s = 0, px_scan_s = 0;
    const std::string px_path = dir + "/PXBASE.DB";
    std::filesystem::remove(px_path);
    {
        pxdoc_t* px = PX_new();
        auto* f = static_cast<pxfield_t*>(px->malloc(px, sizeof(pxfield_t) * 4, "fields"));
        const char* names[] = {"bangou", "group", "name", "kcal"};
        const int types[] = {pxfLong, pxfAlpha, pxfAlpha, pxfNumber};
        // The lengths add up to 132, the size of the record buffer, and give the field offsets 0,
        // 4, 24 and 124 used below. A change to one must be carried through all of them.
        const int lens[] = {4, 20, 100, 8};
        for (int i = 0; i < 4; ++i) {
            // Sixteen bytes hold the longest of these names, "bangou", with its terminator.
            f[i].px_fname = static_cast<char*>(px->malloc(px, 16, "name"));
            std::strcpy(f[i].px_fname, names[i]);
            f[i].px_ftype = static_cast<char>(types[i]);
            f[i].px_flen = lens[i];
            f[i].px_fdc = 0;
        }
        if (PX_create_file(px, f, 4, px_path.c_str(), pxfFileTypNonIndexDB) < 0) return 1;
        px->px_head->px_fileversion = 50;
        px->px_head->px_doscodepage = 932;
        // The source strings are UTF-8 and the table holds code page 932, so pxlib converts each
        // text as it is stored, as the engine's side also has to.
        PX_set_inputencoding(px, "UTF-8");
        PX_set_targetencoding(px, "CP932");
        std::vector<char> rec(132);
        const auto t0 = Clock::now();
        // These keys always rise, even when the engine's run was shuffled.
        for (std::int64_t i = 1; i <= px_rows; ++i) {
            // Clearing the buffer keeps bytes of the previous row out of the next record.
            std::memset(rec.data(), 0, rec.size());
            std::string g = kGroups[i % 6], n = NameOf(i);
            PX_put_data_long(px, rec.data(), 4, static_cast<int>(i));
            PX_put_data_alpha(px, rec.data() + 4, 20, g.data());
            PX_put_data_alpha(px, rec.data() + 24, 100, n.data());
            PX_put_data_double(px, rec.data() + 124, 8, i * 0.5);
            PX_put_record(px, rec.data());
        }
        PX_close(px);
        PX_delete(px);
        // Closing comes before this reading, so anything written at close counts, as Commit does
        // for the engine.
        px_append_s = Seconds(t0);
    }
    {
        pxdoc_t* px = PX_new();
        if (PX_open_file(px, px_path.c_str()) < 0) return 1;
        PX_set_targetencoding(px, "UTF-8");
        std::vector<char> rec(132);
        const int n = PX_get_num_records(px);
        double sum = 0;
        // As in the engine's scan, opening the file is left out of the time.
        const auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) {
            PX_get_record(px, i, rec.data());
            long l;
            double d;
            char* str;
            PX_get_data_long(px, rec.data(), 4, &l);
            for (int off : {4, 24}) {
                // A positive result means pxlib has allocated a string, which is given back
                // through the document's own free function.
                if (PX_get_data_alpha(px, rec.data() + off, off == 4 ? 20 : 100, &str) > 0) {
                    // strlen counts UTF-8 bytes while the engine's sum counts UTF-16 units, so the
                    // two checksums differ even for equal rows.
                    sum += std::strlen(str);
                    px->free(px, str);
                }
            }
            PX_get_data_double(px, rec.data() + 124, 8, &d);
            sum += d;
        }
        px_scan_s = Seconds(t0);
        PX_close(px);
        PX_delete(px);
        std::printf("pxlib checksum %.1f (%d rows)\n", sum, n);
    }
    // A ratio above 1 means the engine is faster: 1,000,000 rows in 2 s is 500,000 rows/s, and
    // against 250,000 for pxlib that prints 2.0x.
    const double ours_append = rows / append_s, ours_scan = rows / scan_s;
    const double px_append = px_rows / px_append_s, px_scan = px_rows / px_scan_s;
    std::printf("rows: engine %lld, pxlib %lld\n", static_cast<long long>(rows),
                static_cast<long long>(px_rows));
    std::printf("append: engine %.0f rows/s (%.2f s), pxlib %.0f rows/s (%.2f s), ratio %.1fx\n",
                ours_append, append_s, px_append, px_append_s, ours_append / px_append);
    std::printf("scan:   engine %.0f rows/s (%.2f s), pxlib %.0f rows/s (%.2f s), ratio %.1fx\n",
                ours_scan, scan_s, px_scan, px_scan_s, ours_scan / px_scan);
    std::printf("one insert into the full table %.1f ms, one update %.1f ms\n", insert_s * 1000,
                update_s * 1000);
    std::printf("peak RSS: %ld KiB before, %ld KiB after the engine's append (grew %ld KiB)\n",
                rss0, rss_append, rss_append - rss0);
    return 0;
}
