// TFont: the five values a layout stores for a font (Charset, Color, Height, Name, Style) and
// the font they give on the screen. The name is kept exactly as stored; the Japanese font names
// of the layouts are mapped to metric-compatible fonts installed here when the font is drawn.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

#include "forms/TColor.h"

using TFontCharset = std::uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset SHIFTJIS_CHARSET = 128;

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

class TFont {
  public:
    TFontCharset Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    // Negative: the character height in pixels; positive: the cell height (leading included).
    int Height = -11;
    QString Name = QStringLiteral("Tahoma");
    TFontStyles Style = 0;

    bool operator==(const TFont&) const = default;

    // The font to draw with: the stored name (substituted by the application, see
    // TApplication), the pixel height and the style.
    QFont ToQFont() const;

    // Registers, once per process, the installed fonts that stand in for the Japanese names.
    static void RegisterSubstitutes();
};
