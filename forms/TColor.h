// TColor: a colour as the layouts store it, either an explicit 0x00BBGGRR value or one of the
// system colours (clBtnFace, clWindowText, ...), and its value on the screen.
#pragma once

#include <QColor>
#include <cstdint>

using TColor = std::int32_t;

// System colours carry the high bit; the low byte names the role.
inline constexpr TColor clScrollBar = static_cast<TColor>(0xFF000000u);
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005u);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor clBtnText = static_cast<TColor>(0xFF000012u);
inline constexpr TColor clHighlight = static_cast<TColor>(0xFF00000Du);
inline constexpr TColor clHighlightText = static_cast<TColor>(0xFF00000Eu);
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// The colour as drawn: system colours come from the application's palette.
QColor ColorToQColor(TColor color);
