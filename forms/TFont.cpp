// Screen fonts for layout fonts, and the stand-ins for the Japanese font names.
#include "forms/TFont.h"

#include <cstdlib>

QFont TFont::ToQFont() const {
    QFont font(Name);
    // A positive height includes the internal leading, which these fonts put at about 1/8.
    const int pixels = Height < 0 ? -Height : (Height > 0 ? Height * 7 / 8 : 12);
    font.setPixelSize(pixels > 0 ? pixels : 1);
    font.setBold((Style & fsBold) != 0);
    font.setItalic((Style & fsItalic) != 0);
    font.setUnderline((Style & fsUnderline) != 0);
    font.setStrikeOut((Style & fsStrikeOut) != 0);
    return font;
}

void TFont::RegisterSubstitutes() {
    // IPA fonts share the proportional and fixed metrics of the classic Japanese system fonts.
    const struct {
        const char16_t* name;
        const char* substitute;
    } table[] = {
        {u"ＭＳ Ｐゴシック", "IPAPGothic"}, {u"ＭＳ ゴシック", "IPAGothic"},
        {u"MS PGothic", "IPAPGothic"},      {u"MS Gothic", "IPAGothic"},
        {u"ＭＳ Ｐ明朝", "IPAPMincho"},     {u"ＭＳ 明朝", "IPAMincho"},
    };
    for (const auto& entry : table) {
        const QString name = QString::fromUtf16(entry.name);
        if (QFont::substitutes(name).isEmpty()) {
            QFont::insertSubstitution(name, QString::fromLatin1(entry.substitute));
        }
    }
}
