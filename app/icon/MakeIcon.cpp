// Draws the program's icon MAINICON at one size and writes it as a 32-bit PNG:
//   make-icon SIZE OUT.png
// The picture: a database cylinder on the left, an arrow, and a table on the right, on a
// rounded tile; the smaller sizes drop detail so that they stay legible.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <cstdlib>

namespace {

void DrawIcon(QPainter& p, int size) {
    // The coordinates below are in a 256-unit square, whatever the output size. At size 16 the
    // scale is 0.0625, so a 6-unit pen is under half a pixel wide.
    const double s = size / 256.0;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(s, s);

    // Tile.
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0xF4, 0xF6, 0xFA));
    tile.setColorAt(1, QColor(0xD5, 0xDC, 0xE8));
    p.setPen(QPen(QColor(0x5A, 0x6B, 0x85), 6));
    p.setBrush(tile);
    // The 6-unit pen straddles the outline, so the tile reaches from 3 to 253 and is not clipped
    // at the image edge.
    p.drawRoundedRect(QRectF(6, 6, 244, 244), 36, 36);

    // Database cylinder.
    const QColor blue(0x2F, 0x6F, 0xC9), blueDark(0x1D, 0x4A, 0x8C);
    QPainterPath body;
    body.moveTo(22, 70);
    body.lineTo(22, 186);
    // Starts at the left end, 180 degrees, and sweeps counter-clockwise through the bottom at y
    // 206 to the right end (118, 186), where the right side begins.
    body.arcTo(QRectF(22, 166, 96, 40), 180, 180);
    body.lineTo(118, 70);
    body.closeSubpath();
    p.setPen(QPen(blueDark, 6));
    p.setBrush(blue);
    p.drawPath(body);
    // The lid is painted after the body to cover its straight top edge at y 70.
    p.setBrush(QColor(0x6E, 0xA3, 0xE8));
    p.drawEllipse(QRectF(22, 50, 96, 40));
    if (size >= 32) {
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, unlike arcTo above, hence the factor 16.
        p.drawArc(QRectF(22, 108, 96, 40), 180 * 16, 180 * 16);
        p.drawArc(QRectF(22, 146, 96, 40), 180 * 16, 180 * 16);
    }

    // Arrow.
    QPainterPath arrow;
    // The tail starts 6 units inside the cylinder's right edge at 118, so the two shapes join
    // without a gap.
    arrow.moveTo(112, 116);
    arrow.lineTo(150, 116);
    arrow.lineTo(150, 96);
    arrow.lineTo(184, 128);
    arrow.lineTo(150, 160);
    arrow.lineTo(150, 140);
    arrow.lineTo(112, 140);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0xA8, 0x4A, 0x00), 5));
    p.setBrush(QColor(0xF2, 0x8C, 0x1C));
    p.drawPath(arrow);

    // Table.
    const QRectF table(160, 150, 82, 84);
    p.setPen(QPen(QColor(0x2E, 0x5E, 0x2E), 5));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRect(table);
    p.setBrush(QColor(0x4C, 0x9A, 0x4C));
    p.drawRect(QRectF(table.left(), table.top(), table.width(), 22));
    if (size >= 24) {
        // This is the number of dividing lines, which make one more band than that below the
        // header. At size 48 the 62 units split into four bands of 15.5, with lines at y 187.5,
        // 203 and 218.5.
        const int rows = size >= 48 ? 3 : 2;
        for (int i = 1; i <= rows; ++i) {
            const double y = table.top() + 22 + i * (table.height() - 22) / (rows + 1);
            p.drawLine(QPointF(table.left(), y), QPointF(table.right(), y));
        }
        p.drawLine(QPointF(table.left() + 30, table.top()),
                   QPointF(table.left() + 30, table.bottom()));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-icon SIZE OUT.png\n");
        return 2;
    }
    // Must be set before the application object is built, which is when Qt chooses its platform;
    // drawing then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int size = std::atoi(argv[1]);
    // atoi gives 0 for text that is not a number, so such an argument is rejected here as well.
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make-icon: size out of range: %s\n", argv[1]);
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; this also leaves the corners outside the rounded tile
    // transparent.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is saved.
        QPainter p(&image);
        DrawIcon(p, size);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
