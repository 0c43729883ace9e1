// mdbscan: reads every row of one table of a Jet file with the project's reader and prints the
// row count and the time taken (or, with --print, the rows in a plain debugging form).
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "jet/mdb/MdbDatabase.h"

namespace {

// The type tag decides which member of the value is read, so a new type stored outside the integer
// member needs its own case here.
void Print(const base::Value& v) {
    using base::ValueType;
    switch (v.type) {
        case ValueType::kNull:
            std::fputs("NULL", stdout);
            break;
        case ValueType::kText:
            std::printf("'%s'", base::ToUtf8(v.text).c_str());
            break;
        case ValueType::kDouble:
            // Seventeen significant digits are enough to tell any two doubles apart.
            std::printf("%.17g", v.d);
            break;
        case ValueType::kBytes:
        case ValueType::kGuid:
            // Binary values and GUIDs show only their length.
            std::printf("<%zu bytes>", v.bytes.size());
            break;
        case ValueType::kDecimal:
            // The stored parts are printed without scaling: a negative mantissa 12345 with scale 2
            // appears as dec(-12345e-2).
            std::printf("dec(%s%" PRIu64 "e-%d)", v.dec.negative ? "-" : "",
                        static_cast<std::uint64_t>(v.dec.mantissa), v.dec.scale);
            break;
        default:
            std::printf("%" PRId64, v.i);
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "使い方: mdbscan FILE.mdb TABLE [--print]\n");
        return 2;
    }
    // The option counts only as the third argument.
    const bool print = argc > 3 && std::strcmp(argv[3], "--print") == 0;
    const auto start = std::chrono::steady_clock::now();
    auto db = jet::mdb::Database::Open(base::Env::Default(), argv[1]);
    if (!db.ok()) {
        std::fprintf(stderr, "mdbscan: %s\n", db.status().message().c_str());
        return 1;
    }
    const std::u16string table = base::FromUtf8(argv[2]);
    auto cols = (*db)->Columns(table);
    if (!cols.ok()) {
        std::fprintf(stderr, "mdbscan: %s\n", cols.status().message().c_str());
        return 1;
    }
    std::vector<int> all;
    // Scan takes column positions, so 0 to size - 1 asks for the whole row in table order.
    for (std::size_t k = 0; k < cols->size(); ++k) all.push_back(static_cast<int>(k));
    auto cursor = (*db)->Scan(table, all);
    if (!cursor.ok()) {
        std::fprintf(stderr, "mdbscan: %s\n", cursor.status().message().c_str());
        return 1;
    }
    std::vector<base::Value> row;
    std::uint64_t rows = 0;
    for (;;) {
        // The same vector receives each row in turn, so a row must be used before the next call.
        auto more = (*cursor)->Next(row);
        if (!more.ok()) {
            std::fprintf(stderr, "mdbscan: %s\n", more.status().message().c_str());
            return 1;
        }
        if (!*more) break;
        ++rows;
        if (print) {
            for (std::size_t k = 0; k < row.size(); ++k) {
                if (k > 0) std::fputs(" | ", stdout);
                Print(row[k]);
            }
            std::fputs("\n", stdout);
        }
    }
    // The time includes opening the file and looking up the columns, and with --print the output
    // too.
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // With --print the summary goes to stderr, which leaves only rows on stdout.
    std::fprintf(print ? stderr : stdout, "%" PRIu64 " rows in %.3f s\n", rows, secs);
    return 0;
}
