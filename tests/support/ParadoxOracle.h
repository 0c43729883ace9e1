// Test helper: a Paradox table read back with pxlib, a reader independent of ours. Each row
// comes as texts: Alpha as UTF-8, numbers in their plain form, a blank field as "NULL".
// Trusted here for Alpha, Long, Number and Autoincrement fields with all blocks in use.
#pragma once

extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> ReadWithPxlib(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    pxdoc_t* doc = PX_new();
    if (!doc) return rows;
    if (PX_open_file(doc, path.c_str()) < 0) {
        PX_delete(doc);
        return rows;
    }
    PX_set_targetencoding(doc, "UTF-8");
    const int fields = PX_get_num_fields(doc);
    const int count = PX_get_num_records(doc);
    pxfield_t* defs = PX_get_fields(doc);
    for (int r = 0; r < count; ++r) {
        pxval_t** vals = PX_retrieve_record(doc, r);
        if (!vals) break;
        std::vector<std::string> row;
        for (int f = 0; f < fields; ++f) {
            const pxval_t* v = vals[f];
            if (v->isnull) {
                row.push_back("NULL");
            } else if (defs[f].px_ftype == pxfAlpha) {
                row.emplace_back(v->value.str.val, static_cast<size_t>(v->value.str.len));
                while (!row.back().empty() && row.back().back() == '\0') row.back().pop_back();
            } else if (defs[f].px_ftype == pxfNumber) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%g", v->value.dval);
                row.emplace_back(buf);
            } else {
                row.push_back(std::to_string(v->value.lval));
            }
        }
        // The values stay with the library (freed with the document's memory pool or leaked in
        // this short-lived test process; pxlib offers no call to free a retrieved record).
        rows.push_back(std::move(row));
    }
    PX_close(doc);
    PX_delete(doc);
    return rows;
}
