// The line list of a query's statement.
#include "db/TStrings.h"

#include "db/EDatabaseError.h"

// Holds the statement as separate lines and reports changes through OnChange. Each mutator updates
// the list first and calls Changed last, so a handler that reads Text() sees the new content.
// SetText and Text are counterparts: splitting the joined text gives the same lines again,
// provided no line contains a break itself.
QString TStrings::Strings(int index) const {
    if (index < 0 || index >= lines_.size()) {
        throw EDatabaseError(
            QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(index));
    }
    return lines_.at(index);
}

void TStrings::Clear() {
    if (lines_.isEmpty()) return;
    lines_.clear();
    Changed();
}

int TStrings::Add(const QString& line) {
    lines_.append(line);
    Changed();
    return static_cast<int>(lines_.size() - 1);
}

void TStrings::Delete(int index) {
    Strings(index);  // range check
    lines_.removeAt(index);
    Changed();
}

QString TStrings::Text() const {
    QString out;
    qsizetype n = 0;
    for (const QString& l : lines_) n += l.size() + 2;
    out.reserve(n);
    for (const QString& l : lines_) {
        out += l;
        out += QStringLiteral("\r\n");
    }
    return out;
}

void TStrings::SetText(const QString& text) {
    lines_.clear();
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const QChar c = text.at(k);
        if (c != u'\r' && c != u'\n') continue;
        lines_.append(text.mid(start, k - start));
        // Skips the LF of a CR LF pair so that it does not end a second, empty line: "a\r\n\r\nb"
        // gives "a", "" and "b".
        if (c == u'\r' && k + 1 < n && text.at(k + 1) == u'\n') ++k;
        start = k + 1;
    }
    if (start < n) lines_.append(text.mid(start));
    Changed();
}

void TStrings::Changed() {
    if (OnChange) OnChange();
}
