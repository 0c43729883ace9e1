// Reading a Paradox table through pxlib for the end-to-end checks.
#include "tests/e2e/ParadoxOracle.h"

extern "C" {
#include <paradox.h>
}

#include <memory>

namespace {

// Loads a whole Paradox table through pxlib into field names and rows of display texts.
// ReadParadoxTable opens the document, takes the field list once, then turns each record into
// strings according to the field types, with NumberText for doubles. DocCloser ends the document
// on the error returns as well as the normal one.
struct DocCloser {
    void operator()(pxdoc_t* doc) const {
        PX_close(doc);
        PX_delete(doc);
    }
};

// Fifteen significant digits hide binary rounding: 0.1 gives "0.1", where 17 digits would give
// "0.10000000000000001".
QString NumberText(double v) { return QString::number(v, 'g', 15); }

}  // namespace

ParadoxContents ReadParadoxTable(const QString& path) {
    ParadoxContents out;
    std::unique_ptr<pxdoc_t, DocCloser> doc(PX_new());
    if (!doc) {
        out.error = QStringLiteral("pxlib: no document");
        return out;
    }
    if (PX_open_file(doc.get(), path.toLocal8Bit().constData()) < 0) {
        out.error = QStringLiteral("pxlib cannot open ") + path;
        return out;
    }
    PX_set_targetencoding(doc.get(), "UTF-8");
    const int nfields = PX_get_num_fields(doc.get());
    pxfield_t* fields = PX_get_fields(doc.get());
    for (int f = 0; f < nfields; ++f) out.fields << QString::fromUtf8(fields[f].px_fname);
    const int nrecords = PX_get_num_records(doc.get());
    for (int r = 0; r < nrecords; ++r) {
        pxval_t** values = PX_retrieve_record(doc.get(), r);
        // Rows read before the failing record stay in the result, so only error tells a partial
        // read from a short table.
        if (!values) {
            out.error = QStringLiteral("pxlib cannot read record %1").arg(r);
            return out;
        }
        QStringList row;
        for (int f = 0; f < nfields; ++f) {
            pxval_t* v = values[f];
            QString text;
            // A null field leaves text empty, so the result does not tell it from an empty Alpha
            // value.
            if (!v->isnull) {
                switch (fields[f].px_ftype) {
                    case pxfAlpha:
                        text = QString::fromUtf8(v->value.str.val);
                        break;
                    case pxfShort:
                    case pxfLong:
                    case pxfAutoInc:
                        text = QString::number(v->value.lval);
                        break;
                    case pxfNumber:
                        text = NumberText(v->value.dval);
                        break;
                    default:
                        text = QStringLiteral("?");
                        break;
                }
            }
            row << text;
            // The text goes before v, which holds the pointer to it.
            if (fields[f].px_ftype == pxfAlpha && v->value.str.val) {
                doc->free(doc.get(), v->value.str.val);
            }
            doc->free(doc.get(), v);
        }
        doc->free(doc.get(), values);
        out.rows.push_back(row);
    }
    return out;
}
