// Test oracle: reads a Paradox table with pxlib, independently of our engine, as rows of text
// (Alpha as UTF-8, Short/Long/AutoIncrement as decimal numbers, a blank field as "<null>").
// Only for tables whose blocks are all in use and hold no memo or BCD fields.
#pragma once

extern "C" {
#include <paradox.h>
}

#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> ReadWithPxlib(const std::string& db_file) {
    std::vector<std::vector<std::string>> rows;
    pxdoc_t* doc = PX_new();
    if (!doc) return rows;
    if (PX_open_file(doc, db_file.c_str()) < 0) {
        PX_delete(doc);
        return rows;
    }
    PX_set_parameter(doc, "targetencoding", "UTF-8");
    const int n = PX_get_num_records(doc);
    const int nf = PX_get_num_fields(doc);
    for (int r = 0; r < n; ++r) {
        pxval_t** vals = PX_retrieve_record(doc, r);
        if (!vals) break;
        std::vector<std::string> row;
        for (int f = 0; f < nf; ++f) {
            pxval_t* v = vals[f];
            if (v->isnull) {
                row.push_back("<null>");
            } else if (v->type == pxfAlpha) {
                row.emplace_back(v->value.str.val, static_cast<size_t>(v->value.str.len));
            } else {
                row.push_back(std::to_string(v->value.lval));
            }
            if (v->type == pxfAlpha && v->value.str.val) doc->free(doc, v->value.str.val);
            doc->free(doc, v);
        }
        doc->free(doc, vals);
        rows.push_back(std::move(row));
    }
    PX_close(doc);
    PX_delete(doc);
    return rows;
}
