/*
 * Draws the logo into a 120 by 40 transparent image: a dark rounded strip, ten white holes along
 * its top and bottom edges, and three gold frames between them, all painted with antialiasing and
 * no outline.
 */
#include "app/MarqueeLogo.h"

#include <QPainter>

QImage MarqueeLogo() {
    constexpr int kWidth = 120;
    constexpr int kHeight = 40;
    constexpr int kHole = 6;
    QImage logo(kWidth, kHeight, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 30, 30));
    painter.drawRoundedRect(QRectF(0, 0, kWidth, kHeight), 4, 4);
    // Sprocket holes along both edges, three frames between them.
    painter.setBrush(Qt::white);
    // With x starting at 4 and stepping by 12, the last hole starts at 112 and ends at 118, inside
    // the width.
    for (int x = 4; x + kHole <= kWidth; x += 2 * kHole) {
        painter.drawRect(QRectF(x, 2, kHole, kHole - 2));
        painter.drawRect(QRectF(x, kHeight - kHole, kHole, kHole - 2));
    }
    painter.setBrush(QColor(200, 170, 60));
    for (int frame = 0; frame < 3; ++frame)
        painter.drawRect(QRectF(6 + frame * 38, 10, 32, kHeight - 20));
    return logo;
}
