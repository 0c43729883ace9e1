// Finding parameter markers in a statement, and the parameter list.
#include "db/TParameters.h"

#include <algorithm>

#include "db/EDatabaseError.h"

namespace {
// Turns a statement with named markers into text with "?" placeholders, and keeps the list of
// named values that goes with it. Parse scans once from left to right and returns the new text
// together with one name per placeholder. Rebuild folds repeated names into one item, so a
// position among the parsed names is not an index into the list. Values are reached by name
// through FindParam, which ignores case.
bool NameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c.unicode() >= 0x80; }
}  // namespace

TParameters::Parsed TParameters::Parse(const QString& sql) {
    Parsed p;
    p.text.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype k = 0;
    while (k < n) {
        const QChar c = sql.at(k);
        if (c == u'\'' || c == u'"' || c == u'[') {
            // A quoted part: copied as it is up to its closing quote (a doubled quote inside).
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype e = k + 1;
            while (e < n) {
                if (sql.at(e) == close) {
                    if (close != u']' && e + 1 < n && sql.at(e + 1) == close) {
                        e += 2;
                        continue;
                    }
                    break;
                }
                ++e;
            }
            // e is on the closing quote here, or at n when the quote is never closed; the cap then
            // keeps e within the text and the whole rest is copied as quoted.
            e = std::min(e + 1, n);
            p.text += sql.mid(k, e - k);
            k = e;
            continue;
        }
        if (c == u':') {
            if (k + 1 < n && sql.at(k + 1) == u':') {
                p.text += u':';
                k += 2;
                continue;
            }
            qsizetype e = k + 1;
            QString name;
            if (e < n && sql.at(e) == u'"') {
                qsizetype q = sql.indexOf(u'"', e + 1);
                if (q > e) {
                    name = sql.mid(e + 1, q - e - 1);
                    e = q + 1;
                }
            } else {
                while (e < n && NameChar(sql.at(e))) ++e;
                name = sql.mid(k + 1, e - k - 1);
            }
            // A colon without a name, as in "a : b", falls through and is copied like any other
            // character. The same happens for :"" and for an unclosed :"x, whose quote the next
            // round handles as a quoted part.
            if (!name.isEmpty()) {
                p.names.push_back(name);
                p.text += u'?';
                k = e;
                continue;
            }
        }
        p.text += c;
        ++k;
    }
    return p;
}

TParameter* TParameters::FindParam(const QString& name) {
    for (auto& p : items_) {
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    }
    return nullptr;
}

TParameter& TParameters::ParamByName(const QString& name) {
    if (TParameter* p = FindParam(name)) return *p;
    throw EDatabaseError(QStringLiteral("パラメーター「%1」が見つかりません").arg(name));
}

void TParameters::Rebuild(const std::vector<QString>& names) {
    std::vector<TParameter> next;
    for (const QString& name : names) {
        bool seen = false;
        for (const auto& p : next) seen = seen || p.Name().compare(name, Qt::CaseInsensitive) == 0;
        if (seen) continue;
        // FindParam still searches the old list, because items_ is replaced only after the loop.
        // The copy keeps the old spelling, value and assigned flag.
        if (TParameter* old = FindParam(name)) {
            next.push_back(*old);
        } else {
            next.emplace_back(name);
        }
    }
    items_ = std::move(next);
}
