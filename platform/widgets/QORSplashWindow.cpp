/*
 * Draws the splash entirely by code: a rounded outline that also becomes the window's mask, a
 * night-coloured gradient, a film strip of sprocket holes and blue frames, and the name above it.
 * ShowNow places, shows and paints the window at once, for callers that have not yet entered the
 * event loop.
 */
#include "platform/widgets/QORSplashWindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

namespace {

constexpr int kCornerRadius = 24;
constexpr int kStripTop = 150;
constexpr int kStripHeight = 130;
constexpr int kHoleWidth = 14;
constexpr int kHoleHeight = 10;
constexpr int kHolePitch = 26;
constexpr int kFrameWidth = 96;
constexpr int kFrameGap = 12;

QPainterPath Outline() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, TQORSplashWindow::kWidth, TQORSplashWindow::kHeight), kCornerRadius,
                        kCornerRadius);
    return path;
}

void DrawFilmStrip(QPainter& painter) {
    const QRect strip(0, kStripTop, TQORSplashWindow::kWidth, kStripHeight);
    painter.fillRect(strip, QColor(20, 20, 20));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 225, 200));
    // Holes start at x 8 and repeat every 26 pixels while one still fits, in one row near the
    // strip's top and one near its bottom.
    for (int x = 8; x + kHoleWidth < strip.width(); x += kHolePitch) {
        painter.drawRoundedRect(QRect(x, strip.top() + 6, kHoleWidth, kHoleHeight), 3, 3);
        painter.drawRoundedRect(QRect(x, strip.bottom() - 6 - kHoleHeight, kHoleWidth, kHoleHeight), 3, 3);
    }
    // Frames sit between the hole rows: top 150 + 20 + 6 = 176, height 130 − 40 − 12 = 78.
    const int frameTop = strip.top() + 2 * kHoleHeight + 6;
    const int frameHeight = strip.height() - 4 * kHoleHeight - 12;
    for (int x = kFrameGap; x < strip.width(); x += kFrameWidth + kFrameGap) {
        QLinearGradient light(x, frameTop, x + kFrameWidth, frameTop + frameHeight);
        light.setColorAt(0, QColor(70, 110, 170));
        light.setColorAt(1, QColor(25, 40, 80));
        painter.setBrush(light);
        painter.drawRect(QRect(x, frameTop, kFrameWidth, frameHeight));
    }
}

} // namespace

TQORSplashWindow::TQORSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The fill polygon of the rounded outline becomes the window's shape, so the corners outside
    // it are not part of the window.
    setMask(QRegion(Outline().toFillPolygon().toPolygon()));
}

void TQORSplashWindow::ShowNow() {
    // Without a primary screen the window is shown where it already stands.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    // repaint paints now rather than queueing; processEvents then lets the window system show it
    // while clicks and keys stay queued.
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TQORSplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient night(0, 0, 0, kHeight);
    night.setColorAt(0, QColor(10, 12, 40));
    night.setColorAt(1, QColor(60, 10, 30));
    painter.fillRect(rect(), night);
    DrawFilmStrip(painter);

    QFont nameFont = font();
    nameFont.setBold(true);
    nameFont.setPixelSize(72);
    painter.setFont(nameFont);
    painter.setPen(QColor(255, 200, 60));
    painter.drawText(QRect(0, 20, kWidth, kStripTop - 20), Qt::AlignCenter, QStringLiteral("Marquee"));
}
