// TestDir: a fresh temporary folder for one test, removed with everything in it afterwards;
// and small helpers the engine's tests share (reading a whole table, making a schema, taking a
// snapshot of a folder, copying a folder's files).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "base/TextCodec.h"
#include "base/testing/Files.h"
#include "base/testing/TempDir.h"
#include "jet/paradox/ParadoxTable.h"

namespace jet::paradox::testing {

using TestDir = base::testing::TempDir;

// Whether a folder entry is a table's writer marker (NAME.DB.j2p-marker), or one renamed away
// on release (NAME.DB.j2p-marker.gone-...), which says who writes and holds none of the table's
// data: a crash leaves it, the next write clears it.
inline bool IsMarker(const std::filesystem::path& p) {
    const std::string name = p.filename().string();
    return (name.size() > 11 && name.compare(name.size() - 11, 11, ".j2p-marker") == 0) ||
           name.find(".j2p-marker.gone-") != std::string::npos;
}

// Copies every file of folder `from` into folder `to`, replacing files of the same name (a
// writer's marker left by a crash is not copied).
inline void CopyFiles(const std::string& from, const std::string& to) {
    for (const auto& e : std::filesystem::directory_iterator(from)) {
        if (IsMarker(e.path())) continue;
        std::filesystem::copy_file(e.path(), to / e.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

inline FieldDef Field(const char* utf8_name, FieldType type, int size) {
    return FieldDef{base::FromUtf8(utf8_name), type, static_cast<std::uint16_t>(size)};
}

// The shape of the program's table: 番号 Long (key), 食品群 A20, 食品名 A100, キロカロリ N.
inline TableSchema FoodSchema(int key_fields = 1, int block_size = 4096) {
    TableSchema s;
    s.fields = {Field("番号", FieldType::kLong, 4), Field("食品群", FieldType::kAlpha, 20),
                Field("食品名", FieldType::kAlpha, 100),
                Field("キロカロリ", FieldType::kNumber, 8)};
    s.key_fields = key_fields;
    s.code_page = 932;
    s.block_size = block_size;
    return s;
}

inline Record FoodRow(std::int64_t id, const std::u16string& group, const std::u16string& name,
                      double kcal) {
    return {base::Value::Int(id), base::Value::Text(group), base::Value::Text(name),
            base::Value::Double(kcal)};
}

// A keyed table with a memo field, so that every write touches the .DB, the .PX and the .MB:
// 番号 Long (key), 名前 A`name_size`, メモ M11.
inline TableSchema MemoSchema(int name_size = 20, int block_size = 0) {
    TableSchema s;
    s.fields = {Field("番号", FieldType::kLong, 4), Field("名前", FieldType::kAlpha, name_size),
                Field("メモ", FieldType::kMemo, 11)};
    s.key_fields = 1;
    s.block_size = block_size;
    return s;
}

// Row k of a MemoSchema table: a memo long enough to be kept in the .MB.
inline Record MemoRow(std::int64_t k) {
    return {base::Value::Int(k), base::Value::Text(base::FromUtf8("名前" + std::to_string(k))),
            base::Value::Text(base::FromUtf8(std::string(200, 'm') + std::to_string(k)))};
}

struct Rows {
    std::vector<Record> rows;
    std::vector<Bookmark> bookmarks;
};

inline base::Result<Rows> ReadAll(Table& t) {
    Rows out;
    ASSIGN_OR_RETURN(auto cursor, t.Scan());
    Record r;
    Bookmark b;
    while (true) {
        ASSIGN_OR_RETURN(bool more, cursor->Next(r, b));
        if (!more) break;
        out.rows.push_back(r);
        out.bookmarks.push_back(b);
    }
    return out;
}

inline base::Result<Rows> ReadTable(const std::string& dir, const char* name) {
    ASSIGN_OR_RETURN(
        auto t, Table::Open(base::Env::Default(), dir, base::FromUtf8(name), Table::Access::kRead));
    return ReadAll(*t);
}

// Every entry of a folder with what it holds: a regular file's bytes, a link's target, or the
// kind of anything else; for checking that a refused write changed nothing (a writer's marker
// left by a crash, cleared by the next write, is left out).
inline std::map<std::string, std::string> Snapshot(const std::string& dir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (IsMarker(e.path()) && e.is_directory() && !e.is_symlink()) continue;
        if (e.is_symlink()) {
            out[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file()) {
            out[name] = base::testing::ReadFile(e.path().string());
        } else {
            out[name] = "<not a regular file>";
        }
    }
    return out;
}

inline base::Status AppendRows(Table& t, const std::vector<Record>& rows) {
    ASSIGN_OR_RETURN(auto app, t.BeginAppend());
    for (const Record& r : rows) RETURN_IF_ERROR(app->Add(r));
    return app->Commit();
}

}  // namespace jet::paradox::testing
