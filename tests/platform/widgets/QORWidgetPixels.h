#pragma once
// Pixel checks for the window tests: what a widget draws, where it draws something other than its
// black background, and whether its drawing changes while the event loop runs.
#include <QImage>
#include <QRect>
#include <QTest>
#include <QWidget>

inline QImage QORDrawn(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The smallest rectangle holding every pixel that is not black (empty when all are black).
inline QRect QORLitArea(const QImage& image) {
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0) area |= QRect(x, y, 1, 1);
    }
    return area;
}

// Runs the event loop until the widget draws something that meets the condition, at most
// timeoutMs; true when it did.
template <typename Condition> bool QORDrawsWithin(QWidget& widget, int timeoutMs, Condition condition) {
    return QTest::qWaitFor([&] { return condition(QORDrawn(widget)); }, timeoutMs);
}
