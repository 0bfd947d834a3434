/*
 * Checks that the splash window shows and paints before ShowNow returns. It must be frameless,
 * stay on top and be centred on the primary screen's available area. Its mask cuts the corners,
 * and its picture has many colours with gold in the upper part.
 */
#include <gtest/gtest.h>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/widgets/QORSplashWindow.h"
#include "tests/platform/widgets/QORWidgetPixels.h"

namespace {

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
public:
    int paints = 0;
    // Counts paint events and returns false, so the splash still gets and handles every paint.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

TEST(SplashWindowTest, IsShownAndPaintedAtOnceCentredAndOnTop) {
    TQORSplashWindow splash;
    TPaintCounter counter;
    splash.installEventFilter(&counter);
    splash.ShowNow();
    EXPECT_TRUE(splash.isVisible());
    // Paints are counted with no event processing between, so ShowNow itself must paint.
    EXPECT_GE(counter.paints, 1) << "painted before ShowNow returns";

    EXPECT_EQ(splash.size(), QSize(533, 377));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(splash.frameGeometry().center(),
              QGuiApplication::primaryScreen()->availableGeometry().center());
    // The mask leaves out the corner point but keeps the centre point of the 533 by 377 window.
    EXPECT_FALSE(splash.mask().contains(QPoint(0, 0))) << "rounded corners";
    EXPECT_TRUE(splash.mask().contains(QPoint(266, 188)));

    // A picture, not a plain fill: the gold name above the dark film strip.
    const QImage picture = QORDrawn(splash);
    std::set<QRgb> colours;
    // Sampling every fourth pixel in each direction is enough to tell a picture from a plain fill.
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    bool gold = false;
    // Gold here is strong red and green with little blue, searched for in rows 20 to 149.
    for (int y = 20; y < 150 && !gold; ++y)
        for (int x = 0; x < picture.width() && !gold; ++x)
            gold = qRed(picture.pixel(x, y)) > 200 && qGreen(picture.pixel(x, y)) > 150 &&
                   qBlue(picture.pixel(x, y)) < 120;
    EXPECT_TRUE(gold) << "the program's name is drawn";
}

} // namespace
