/*
 * Checks the scrolling credits by drawing them to an image and measuring the lit area. Lines are
 * drawn as plain text from the top and stay still until Start. After Start they move up, and after
 * the last line the first one comes back from the bottom.
 */
#include <gtest/gtest.h>

#include "platform/widgets/QORScrollingCredits.h"
#include "tests/platform/widgets/QORWidgetPixels.h"

namespace {

TEST(ScrollingCreditsTest, ShowsItsLinesFromTheTopAndScrollsThemUpward) {
    TQORScrollingCredits credits;
    credits.resize(300, 300);
    // Black without lines, so any lit pixels later come from the lines alone.
    EXPECT_TRUE(QORLitArea(QORDrawn(credits)).isEmpty()) << "black without lines";

    const QStringList lines = {"Marquee (v1.0)", "<i>not markup</i>", "Thanks for using Marquee!"};
    credits.SetLines(lines);
    EXPECT_EQ(credits.Lines(), lines);
    const QImage still = QORDrawn(credits);
    const QRect lit = QORLitArea(still);
    ASSERT_FALSE(lit.isEmpty());
    // The three lines sit near the top and end well above the middle.
    EXPECT_LT(lit.top(), 30);
    EXPECT_LT(lit.bottom(), 150) << "three lines fill the top only";
    QTest::qWait(100);
    EXPECT_EQ(QORDrawn(credits), still) << "not started";

    // A high speed lets the movement show within the waits below.
    credits.SetSpeed(600);
    credits.Start();
    EXPECT_TRUE(credits.IsScrolling());
    EXPECT_TRUE(QORDrawsWithin(credits, 2000, [&](const QImage& now) {
        const QRect area = QORLitArea(now);
        // The lit area's top rising above where it began shows upward movement.
        return !area.isEmpty() && area.top() < lit.top();
    })) << "the lines move up";
    EXPECT_TRUE(QORDrawsWithin(credits, 5000, [&](const QImage& now) {
        return QORLitArea(now).bottom() > 250;
    })) << "after the last line the first comes back from the bottom";

    credits.Stop();
    EXPECT_FALSE(credits.IsScrolling());
    const QImage stopped = QORDrawn(credits);
    QTest::qWait(150);
    EXPECT_EQ(QORDrawn(credits), stopped);
}

} // namespace
