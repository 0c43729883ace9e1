// Screen values of layout colours.
#include "forms/TColor.h"

#include <QGuiApplication>
#include <QPalette>

// Splits a value with a zero top byte into red, green and blue, and looks other values up by their
// low byte in the application's current palette.
QColor ColorToQColor(TColor color) {
    const auto raw = static_cast<std::uint32_t>(color);
    if ((raw & 0xFF000000u) == 0) {
        // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
        return QColor(raw & 0xFF, (raw >> 8) & 0xFF, (raw >> 16) & 0xFF);
    }
    const QPalette palette = QGuiApplication::palette();
    switch (raw & 0xFFu) {
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x08:
            return palette.color(QPalette::Text);
        case 0x0D:
            return palette.color(QPalette::Highlight);
        case 0x0E:
            return palette.color(QPalette::HighlightedText);
        case 0x12:
            return palette.color(QPalette::ButtonText);
        // clScrollBar, low byte 0x00, also ends here.
        case 0x0F:
        default:
            return palette.color(QPalette::Button);
    }
}
