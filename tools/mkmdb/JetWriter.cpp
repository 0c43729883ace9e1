// JetWriter: page order of the file it writes.
//   0 header, 1 database page map, 2..5 definitions of the four system tables,
//   then per table: its definition page (written when the table ends), data pages and long-value
//   pages as the rows come, then the pages holding usage-map rows and, for large tables, the
//   usage-map pages; the catalogue's data pages come last.
#include "tools/mkmdb/JetWriter.h"

#include <ctime>

#include "base/DateTime.h"
#include "base/ValueText.h"
#include "tools/mkmdb/DataPage.h"
#include "tools/mkmdb/HeaderPage.h"
#include "tools/mkmdb/LongValueStore.h"
#include "tools/mkmdb/PageFile.h"
#include "tools/mkmdb/RowEncoder.h"
#include "tools/mkmdb/SystemTables.h"
#include "tools/mkmdb/UsageMap.h"

namespace mkmdb {

namespace {

// Writes a Jet database into a temporary file that takes the final name only in Commit. Create
// reserves the six fixed pages, AddTable opens a table, AddRow goes through Append to fill its
// current data page, and EndTable writes the maps and the definition, since these need the final
// row count and page lists. One table is open at a time: the next AddTable, or Commit, ends it.
// Commit then writes the system tables by the same route, the page map and finally the header.
constexpr std::uint32_t kCatalogPage = 2;

// Wall-clock time of the local zone, not UTC: the broken-down fields are counted as a plain date
// and time, so 01:02:03 adds 3,723,000 ms to the day.
std::int64_t LocalNowMs() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    const std::int64_t days = base::DaysFromCivil({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday});
    return days * base::kMsPerDay + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000LL;
}

// Builds the error only; Create and Commit test for the file themselves.
base::Status Exists(const std::string& path) {
    return base::Status(base::Code::kInvalidArgument,
                        "ファイルが既にあります (上書きするには --force): " + path);
}

std::string TempPathFor(const std::string& path) { return path + ".mkmdb-part"; }

// "a/b.mdb" gives "a", "/b.mdb" gives "/" and "b.mdb" gives ".".
std::string DirOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Pages holding usage-map rows, filled one row at a time.
class MapRows {
  public:
    MapRows(const JetFormat& f, PageFile& file) : page_(f, 0, false), file_(file) {}
    // Returns a row pointer, the page number above an eight-bit row number: row 3 on page 9 gives
    // 0x903. The page is allocated with its first row, so number_ means something only while page_
    // holds rows.
    base::Result<std::uint32_t> Add(const std::vector<std::uint8_t>& row) {
        if (!page_.Fits(row.size())) RETURN_IF_ERROR(Flush());
        if (page_.empty()) number_ = file_.Allocate();
        const std::uint8_t r = page_.Add(row.data(), row.size());
        return number_ << 8 | r;
    }
    base::Status Flush() {
        if (page_.empty()) return base::Status::Ok();
        return file_.Write(number_, page_.Take());
    }

  private:
    DataPage page_;
    PageFile& file_;
    std::uint32_t number_ = 0;
};

}  // namespace

struct Table {
    TableLayout layout;
    std::uint32_t definition_page;
    // One slot per column, null where the column has no long values. Filled in the order of
    // layout.columns() but looked up by column number in EndTable, so the two must agree.
    std::vector<std::unique_ptr<LongValueStore>> long_values;
    std::unique_ptr<RowEncoder> encoder;
    DataPage page;
    std::uint32_t page_number = 0;
    UsageMap used;
    UsageMap free;
    std::vector<std::uint32_t> closed_free;  // free space of every page written, by page
    // Same index as closed_free; both grow in WriteDataPage.
    std::vector<std::uint32_t> closed_pages;
    std::size_t min_row = SIZE_MAX;
    std::uint64_t rows = 0;

    Table(const JetFormat& f, TableLayout l, std::uint32_t def)
        : layout(std::move(l)), definition_page(def), page(f, def, false) {}
};

struct JetWriter::State {
    base::Env* env;
    std::string path;
    std::string temp;
    const JetFormat* f;
    WriterOptions options;
    bool committed = false;
    std::unique_ptr<TextEncoder> text;
    std::unique_ptr<PageFile> file;
    std::unique_ptr<MapRows> map_rows;
    std::unique_ptr<Table> table;
    std::vector<CatalogEntry> catalog;
    std::vector<std::u16string> names;  // of the tables so far, the system tables' first
    std::vector<std::uint8_t> row_bytes;

    base::Status EndTable();
    base::Status WriteDataPage(Table& t);
    base::Status Append(Table& t, const std::vector<base::Value>& row);
};

JetWriter::JetWriter(std::unique_ptr<State> state) : s_(std::move(state)) {}

JetWriter::~JetWriter() {
    if (s_->committed) return;
    // The file is closed before it is removed. A failed removal is ignored, since a destructor
    // cannot return it.
    s_->file.reset();
    (void)s_->env->Remove(s_->temp);
}

base::Result<std::unique_ptr<JetWriter>> JetWriter::Create(base::Env* env, const std::string& path,
                                                           const WriterOptions& options) {
    if (options.version != 3 && options.version != 4) {
        return base::Status(base::Code::kInvalidArgument,
                            "Jet のバージョンは 3 か 4 です: " + std::to_string(options.version));
    }
    auto s = std::make_unique<State>();
    s->env = env;
    s->path = path;
    s->temp = TempPathFor(path);
    s->f = options.version == 4 ? &JetFormat::Jet4() : &JetFormat::Jet3();
    s->options = options;
    if (!s->options.created_ms) s->options.created_ms = LocalNowMs();
    ASSIGN_OR_RETURN(s->text, TextEncoder::Create(*s->f, options.code_page));
    if (env->IsDirectory(path)) {
        return base::Status(base::Code::kInvalidArgument, "出力先がフォルダーです: " + path);
    }
    if (!env->IsDirectory(DirOf(path))) {
        return base::Status(base::Code::kNotFound,
                            "出力先のフォルダー" + base::Quoted(DirOf(path)) + "が見つかりません");
    }
    if (!options.overwrite && env->Exists(path)) return Exists(path);
    ASSIGN_OR_RETURN(auto file, env->Open(s->temp, base::OpenMode::kCreate));
    s->file = std::make_unique<PageFile>(std::move(file), s->f->page_size);
    for (int i = 0; i < 6; ++i) s->file->Allocate();  // header, page map, system definitions
    s->map_rows = std::make_unique<MapRows>(*s->f, *s->file);
    for (const SystemTable& t : SystemTableDefinitions(*s->f)) s->names.push_back(t.name);
    return std::unique_ptr<JetWriter>(new JetWriter(std::move(s)));
}

base::Status JetWriter::AddTable(std::u16string name, std::vector<ColumnSpec> columns) {
    if (s_->committed)
        return base::Status(base::Code::kInvalidArgument, "書き込みは終わっています");
    RETURN_IF_ERROR(s_->EndTable());
    if (NameTaken(s_->names, name)) {
        return base::Status(base::Code::kInvalidArgument,
                            "テーブル名「" + base::ToUtf8(name) + "」は既に使われています");
    }
    ASSIGN_OR_RETURN(TableLayout layout,
                     TableLayout::Make(*s_->f, std::move(name), std::move(columns), false));
    for (const ColumnLayout& c : layout.columns()) {
        std::string probe;
        base::Status st = s_->text->Encode(c.spec.name, false, probe);
        if (!st.ok())
            return base::Status(st.code(),
                                "列名「" + base::ToUtf8(c.spec.name) + "」: " + st.message());
    }
    std::string probe;
    RETURN_IF_ERROR(s_->text->Encode(layout.name(), false, probe));
    s_->names.push_back(layout.name());
    const std::uint32_t def = s_->file->Allocate();
    s_->table = std::make_unique<Table>(*s_->f, std::move(layout), def);
    Table& t = *s_->table;
    for (const ColumnLayout& c : t.layout.columns()) {
        t.long_values.push_back(c.long_value() ? std::make_unique<LongValueStore>(*s_->f, *s_->file)
                                               : nullptr);
    }
    t.encoder = std::make_unique<RowEncoder>(*s_->f, t.layout, *s_->text, t.long_values);
    return base::Status::Ok();
}

base::Status JetWriter::State::WriteDataPage(Table& t) {
    if (t.page.empty()) return base::Status::Ok();
    t.closed_pages.push_back(t.page_number);
    // Read before Take, which resets the free space to that of an empty page.
    t.closed_free.push_back(static_cast<std::uint32_t>(t.page.free_space()));
    return file->Write(t.page_number, t.page.Take());
}

base::Status JetWriter::AddRow(const std::vector<base::Value>& row, std::size_t* failed_column) {
    if (!s_->table) return base::Status(base::Code::kInvalidArgument, "テーブルが始まっていません");
    base::Status s = s_->Append(*s_->table, row);
    if (failed_column)
        *failed_column = s.ok() ? RowEncoder::kNoColumn : s_->table->encoder->failed_column();
    return s;
}

std::uint64_t JetWriter::row_count() const { return s_->table ? s_->table->rows : 0; }

std::uint64_t JetWriter::size() const {
    return static_cast<std::uint64_t>(s_->file->page_count()) * s_->f->page_size;
}

base::Status JetWriter::State::EndTable() {
    if (!table) return base::Status::Ok();
    Table& t = *table;
    RETURN_IF_ERROR(WriteDataPage(t));
    // A page is listed as having free space when another row of the table's shortest kind fits.
    for (std::size_t i = 0; i < t.closed_pages.size(); ++i) {
        // With a shortest row of 20 bytes a page needs 22 free, for the row and its offset slot.
        // The shortest row is known only now, hence the kept lists.
        if (t.closed_free[i] >= t.min_row + 2) t.free.Add(t.closed_pages[i]);
    }
    ASSIGN_OR_RETURN(auto used_row, t.used.Encode(*f, *file));
    ASSIGN_OR_RETURN(std::uint32_t used, map_rows->Add(used_row));
    ASSIGN_OR_RETURN(auto free_row, t.free.Encode(*f, *file));
    ASSIGN_OR_RETURN(std::uint32_t free, map_rows->Add(free_row));
    std::vector<LongValueMaps> lv;
    for (const ColumnLayout& c : t.layout.columns()) {
        if (!c.long_value()) continue;
        LongValueStore& store = *t.long_values[c.number];
        RETURN_IF_ERROR(store.Finish());
        ASSIGN_OR_RETURN(auto u, store.used().Encode(*f, *file));
        ASSIGN_OR_RETURN(auto fr, store.free().Encode(*f, *file));
        LongValueMaps m;
        m.column = c.number;
        ASSIGN_OR_RETURN(m.used, map_rows->Add(u));
        ASSIGN_OR_RETURN(m.free, map_rows->Add(fr));
        lv.push_back(m);
    }
    // The cast keeps the value: Append stops at INT32_MAX rows.
    ASSIGN_OR_RETURN(auto def, t.layout.EncodeDefinition(
                                   *f, *text, static_cast<std::uint32_t>(t.rows), used, free, lv));
    RETURN_IF_ERROR(file->Write(t.definition_page, def));
    catalog.push_back({t.layout.name(), t.definition_page, t.layout.system()});
    table.reset();
    return base::Status::Ok();
}

base::Status JetWriter::State::Append(Table& t, const std::vector<base::Value>& row) {
    if (t.rows >= INT32_MAX) {
        return base::Status(base::Code::kOutOfRange,
                            "テーブル「" + base::ToUtf8(t.layout.name()) + "」の行数が上限の " +
                                std::to_string(INT32_MAX) + " 行に達しました");
    }
    // Encoded first, because the choice of page depends on the length; a failure leaves the
    // current page and the row count as they were.
    RETURN_IF_ERROR(t.encoder->Encode(row, row_bytes));
    const std::size_t n = row_bytes.size();
    if (!t.page.Fits(n)) RETURN_IF_ERROR(WriteDataPage(t));
    // True for the first row and after WriteDataPage has emptied the page. Data pages get their
    // number only here, so a table without rows has none.
    if (t.page.empty()) {
        t.page_number = file->Allocate();
        t.used.Add(t.page_number);
    }
    t.page.Add(row_bytes.data(), n);
    t.min_row = std::min(t.min_row, n);
    ++t.rows;
    return base::Status::Ok();
}

base::Status JetWriter::Commit() {
    State& s = *s_;
    if (s.committed) return base::Status(base::Code::kInvalidArgument, "書き込みは終わっています");
    RETURN_IF_ERROR(s.EndTable());
    // The system tables: definitions on pages 2 to 5, the catalogue rows in MSysObjects.
    std::vector<SystemTable> systems = SystemTableDefinitions(*s.f);
    std::vector<CatalogEntry> entries;
    for (std::size_t i = 0; i < systems.size(); ++i) {
        entries.push_back({systems[i].name, static_cast<std::uint32_t>(kCatalogPage + i), true});
    }
    entries.insert(entries.end(), s.catalog.begin(), s.catalog.end());
    // Covers system and user tables alike; the definition page numbers are fixed by now, even for
    // the system tables not yet written.
    const auto rows = CatalogRows(entries, *s.options.created_ms);
    for (std::size_t i = 0; i < systems.size(); ++i) {
        ASSIGN_OR_RETURN(TableLayout layout,
                         TableLayout::Make(*s.f, systems[i].name, systems[i].columns, true));
        // Set up directly rather than through AddTable, which would refuse the reserved names and
        // allocate new definition pages.
        s.table = std::make_unique<Table>(*s.f, std::move(layout),
                                          static_cast<std::uint32_t>(kCatalogPage + i));
        Table& t = *s.table;
        for (const ColumnLayout& c : t.layout.columns()) {
            t.long_values.push_back(c.long_value() ? std::make_unique<LongValueStore>(*s.f, *s.file)
                                                   : nullptr);
        }
        t.encoder = std::make_unique<RowEncoder>(*s.f, t.layout, *s.text, t.long_values);
        // Only the first system table, on page 2, gets rows; the others are written empty, with a
        // definition and maps.
        if (i == 0) {
            for (const auto& r : rows) RETURN_IF_ERROR(s.Append(t, r));
        }
        // EndTable records every table in the catalogue list; the system ones are there already.
        RETURN_IF_ERROR(s.EndTable());
        s.catalog.pop_back();
    }
    // The tables have all added their map rows by now, but the last page of them is still in
    // memory.
    RETURN_IF_ERROR(s.map_rows->Flush());
    // Page 1: the database's own map, a bit for every page not in use, and an empty second row.
    {
        UsageMap all;
        for (std::uint32_t p = 0; p < s.file->page_count(); ++p) all.Add(p);
        ASSIGN_OR_RETURN(auto free_row, all.Encode(*s.f, *s.file, true));
        std::vector<std::uint8_t> empty(free_row.size(), 0);
        DataPage page(*s.f, 1, false);
        page.Add(free_row.data(), free_row.size());
        page.Add(empty.data(), empty.size());
        RETURN_IF_ERROR(s.file->Write(1, page.Take()));
    }
    const double created = base::TimestampMsToOleDate(*s.options.created_ms);
    RETURN_IF_ERROR(s.file->Write(0, EncodeHeaderPage(*s.f, s.options.code_page, created)));
    RETURN_IF_ERROR(s.file->Finish());
    s.file.reset();
    // Checked again: the file may have appeared while this one was written.
    if (!s.options.overwrite && s.env->Exists(s.path)) return Exists(s.path);
    // An earlier file at the target path stays untouched until this rename.
    RETURN_IF_ERROR(s.env->Rename(s.temp, s.path));
    // Set before SyncDir: the file is in place, so a sync error is returned but nothing is
    // removed.
    s.committed = true;
    return s.env->SyncDir(DirOf(s.path));
}

}  // namespace mkmdb
