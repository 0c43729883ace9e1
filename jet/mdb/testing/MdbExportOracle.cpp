// Running mdb-export and comparing its CSV with the reader's rows.
#include "jet/mdb/testing/MdbExportOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "base/testing/Process.h"
#include "jet/mdb/MdbDatabase.h"
#include "jet/mdb/testing/ExportFormat.h"

namespace jet::mdb::testing {
using base::Env;
using base::ToUtf8;
using base::Value;
using base::testing::CsvQuotes;
using base::testing::HaveProgram;
using base::testing::ParseCsv;
using base::testing::RunProcess;

namespace {

// Our rows of one table, formatted like mdb-export, header first.
std::vector<std::vector<std::string>> OurExport(Database& db, const std::u16string& table,
                                                std::string* error) {
    std::vector<std::vector<std::string>> out;
    auto cols = db.Columns(table);
    if (!cols.ok()) {
        *error = cols.status().message();
        return out;
    }
    std::vector<std::string> header;
    std::vector<int> all;
    for (std::size_t k = 0; k < cols->size(); ++k) {
        header.push_back(ToUtf8((*cols)[k].name));
        all.push_back(static_cast<int>(k));
    }
    out.push_back(header);
    auto cursor = db.Scan(table, all);
    if (!cursor.ok()) {
        *error = cursor.status().message();
        return out;
    }
    std::vector<Value> row;
    for (;;) {
        auto more = (*cursor)->Next(row);
        if (!more.ok()) {
            *error = more.status().message();
            return out;
        }
        if (!*more) break;
        std::vector<std::string> rec;
        for (std::size_t k = 0; k < row.size(); ++k) rec.push_back(FormatField((*cols)[k], row[k]));
        out.push_back(rec);
    }
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Length of the UTF-8 sequence that starts with byte c.
std::size_t Utf8Length(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

// Equal, or equal but for characters that mdb-export cannot convert and prints as '?'
// (Windows-only bytes of Jet 3 code pages, characters outside the BMP).
// Also equal: '' against NULL, a date before 1899-12-30 or after 9999-12-29, which mdb-export
// prints wrong.
bool SameField(const std::string& ours, const std::string& theirs) {
    if (ours == theirs) return true;
    if (ours == "\"\"" && theirs.empty()) return true;  // '' and NULL print alike
    if (ours.size() == 21 && ours[0] == '"' && ours[5] == '-' && ours[14] == ':' &&
        (ours < "\"1899-12-30" || ours > "\"9999-12-29 23:59:59\"")) {
        return true;
    }
    std::size_t a = 0, b = 0;
    while (a < ours.size() && b < theirs.size()) {
        const auto c = static_cast<unsigned char>(ours[a]);
        if (theirs[b] == '?' && c >= 0x80) {
            a += Utf8Length(c);
            // Four-byte characters are two UTF-16 units, which mdb-export may print as "??".
            if (Utf8Length(c) == 4 && b + 1 < theirs.size() && theirs[b + 1] == '?') ++b;
            ++b;
        } else if (ours[a] == theirs[b]) {
            ++a;
            ++b;
        } else {
            return false;
        }
    }
    return a == ours.size() && b == theirs.size();
}

bool SameRecord(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!SameField(a[k], b[k])) return false;
    }
    return true;
}

std::string Show(const std::vector<std::string>& rec) {
    std::string out;
    for (const std::string& f : rec) out += (out.empty() ? "" : ",") + f.substr(0, 60);
    return out;
}

// Same multiset of records; the order may differ where mdb-export prints moved rows last.
void CompareRowSets(std::vector<std::vector<std::string>> ours,
                    std::vector<std::vector<std::string>> theirs) {
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::vector<std::vector<std::string>> only_ours, only_theirs;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(only_ours));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::back_inserter(only_theirs));
    int shown = 0;
    for (const auto& rec : only_ours) {
        auto it = std::find_if(only_theirs.begin(), only_theirs.end(),
                               [&](const auto& t) { return SameRecord(rec, t); });
        if (it != only_theirs.end()) {
            only_theirs.erase(it);
            continue;
        }
        if (shown++ < 3) {
            ADD_FAILURE() << "row read by us only: " << Show(rec)
                          << "\n first unmatched of theirs: "
                          << (only_theirs.empty() ? "-" : Show(only_theirs.front()));
        }
    }
}

}  // namespace

bool HaveMdbTools() { return HaveProgram("mdb-export"); }

std::vector<std::vector<std::string>> MdbExport(const std::string& path, const std::string& table,
                                                const MdbExportOptions& options) {
    std::vector<std::string> env;
    if (!options.jet3_charset.empty()) env.push_back("MDB_JET3_CHARSET=" + options.jet3_charset);
    const auto r = RunProcess({"mdb-export", "-D", options.date_format, "-T", options.time_format,
                               "-b", "hex", path, table},
                              env);
    EXPECT_EQ(r.exit_code, 0) << "mdb-export " << path << " " << table << ": " << r.err;
    return ParseCsv(r.out, options.quotes);
}

void ExpectSameAsMdbExport(const std::string& path, const std::string& jet3_charset) {
    SCOPED_TRACE(path);
    auto db = Database::Open(Env::Default(), path);
    ASSERT_TRUE(db.ok()) << db.status().message();
    auto names = (*db)->TableNames();
    ASSERT_TRUE(names.ok()) << names.status().message();
    const auto tables = RunProcess({"mdb-tables", "-1", path});
    ASSERT_EQ(tables.exit_code, 0) << tables.err;
    const std::string& expect_names = tables.out;
    // Rows of the catalogue that were moved come last in mdb-tables: compare as sets.
    std::vector<std::string> got_names;
    for (const auto& n : *names) got_names.push_back(ToUtf8(n));
    std::vector<std::string> want_names = Lines(expect_names);
    std::sort(got_names.begin(), got_names.end());
    std::sort(want_names.begin(), want_names.end());
    EXPECT_EQ(got_names, want_names);
    MdbExportOptions options;
    if ((*db)->jet_version() == 3) options.jet3_charset = jet3_charset;
    options.quotes = CsvQuotes::kKeep;  // '' and NULL print apart
    for (const auto& n : *names) {
        SCOPED_TRACE(ToUtf8(n));
        std::string error;
        auto ours = OurExport(**db, n, &error);
        ASSERT_EQ(error, "");
        auto theirs = MdbExport(path, ToUtf8(n), options);
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(ours[0], theirs[0]) << "column names";
        ASSERT_EQ(ours.size(), theirs.size());
        ours.erase(ours.begin());
        theirs.erase(theirs.begin());
        CompareRowSets(ours, theirs);
    }
}

}  // namespace jet::mdb::testing
