// The error box text rules.
#include "forms/internal/ExceptionText.h"

#include "db/Exception.h"

QString WithClosingPeriod(QString text) {
    if (!text.isEmpty() && text.back().unicode() > u'.') text.append(u'.');
    return text;
}

QString ExceptionBoxText(const Exception& e) {
    QString text = e.Message();
    if (const Exception* base = e.GetBaseException(); base != &e && !base->Message().isEmpty()) {
        text = base->Message();
    }
    return WithClosingPeriod(std::move(text));
}
