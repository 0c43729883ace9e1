// Reading a Paradox table through pxlib for the tests' cross-checks.
#include "tests/support/PxOracle.h"

extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <memory>

namespace {

// Reads a Paradox table through pxlib into optional texts, so that a null field stays distinct
// from an empty one. ReadTableWithPxlib does the work and reports failures in the table's error;
// ReadWithPxlib flattens its rows to plain strings. DocCloser ends the document on each return
// path once PX_new has given one.
struct DocCloser {
    void operator()(pxdoc_t* doc) const {
        PX_close(doc);
        PX_delete(doc);
    }
};

// Fifteen digits keep 0.1 as "0.1", and %g drops trailing zeros, so 2.0 gives "2".
std::string NumberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

PxTable ReadTableWithPxlib(const std::string& db_file) {
    PxTable out;
    std::unique_ptr<pxdoc_t, DocCloser> doc(PX_new());
    if (!doc) {
        out.error = "pxlib: no document";
        return out;
    }
    if (PX_open_file(doc.get(), db_file.c_str()) < 0) {
        out.error = "pxlib cannot open " + db_file;
        return out;
    }
    PX_set_targetencoding(doc.get(), "UTF-8");
    const int nfields = PX_get_num_fields(doc.get());
    const pxfield_t* fields = PX_get_fields(doc.get());
    for (int f = 0; f < nfields; ++f) out.fields.emplace_back(fields[f].px_fname);
    const int nrecords = PX_get_num_records(doc.get());
    for (int r = 0; r < nrecords; ++r) {
        pxval_t** values = PX_retrieve_record(doc.get(), r);
        // Stops at the first unreadable record but keeps the earlier rows beside the error.
        if (!values) {
            out.error = "pxlib cannot read record " + std::to_string(r);
            return out;
        }
        std::vector<std::optional<std::string>> row;
        for (int f = 0; f < nfields; ++f) {
            pxval_t* v = values[f];
            std::optional<std::string> text;
            if (!v->isnull) {
                switch (fields[f].px_ftype) {
                    case pxfAlpha:
                        // Built from pointer and length, then stripped of trailing zero bytes:
                        // "ab" followed by three zeros, length 5, becomes "ab". A zero byte with
                        // text after it stays.
                        text.emplace(v->value.str.val, static_cast<size_t>(v->value.str.len));
                        while (!text->empty() && text->back() == '\0') text->pop_back();
                        break;
                    case pxfShort:
                    case pxfLong:
                    case pxfAutoInc:
                        text = std::to_string(v->value.lval);
                        break;
                    case pxfNumber:
                        text = NumberText(v->value.dval);
                        break;
                    default:
                        text = "?";
                        break;
                }
            }
            row.push_back(std::move(text));
            // pxlib hands out each value, and an Alpha value's text, for the caller to free.
            if (fields[f].px_ftype == pxfAlpha && v->value.str.val)
                doc->free(doc.get(), v->value.str.val);
            doc->free(doc.get(), v);
        }
        // The array is freed last, because the loop above takes each v from it.
        doc->free(doc.get(), values);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// The error is dropped here: a file that cannot be opened gives no rows, just like an empty table.
std::vector<std::vector<std::string>> ReadWithPxlib(const std::string& db_file) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& cells : ReadTableWithPxlib(db_file).rows) {
        std::vector<std::string> row;
        // A null becomes the word NULL, the same as an Alpha field holding that text.
        for (const auto& c : cells) row.push_back(c.value_or("NULL"));
        rows.push_back(std::move(row));
    }
    return rows;
}
