/*
 * Checks the scrolling banner by drawing it to an image and measuring the lit area. Its text is
 * laid out as plain characters, one kCellWidth cell per character as seen. It starts drawn at the
 * left edge and moves only between Start and Stop. Setting a text again puts it back at the left
 * edge.
 */
#include <gtest/gtest.h>

#include "platform/widgets/QORScrollingBanner.h"
#include "tests/platform/widgets/QORWidgetPixels.h"

namespace {

constexpr int kCell = TQORScrollingBanner::kCellWidth;

class ScrollingBannerTest : public ::testing::Test {
protected:
    // Only the width is set, to 400 pixels, so the cells measured below fit, and the banner keeps
    // its own height.
    void SetUp() override { banner.resize(400, banner.height()); }
    TQORScrollingBanner banner;
};

TEST_F(ScrollingBannerTest, ShowsItsTextAsPlainTextInSixteenPixelCells) {
    EXPECT_EQ(banner.Text(), TQORScrollingBanner::PlaceholderText());
    EXPECT_FALSE(QORLitArea(QORDrawn(banner)).isEmpty()) << "the placeholder is shown until a text is set";
    EXPECT_EQ(banner.Speed(), 120);
    EXPECT_FALSE(banner.IsScrolling());

    struct TCase {
        QString text;
        int cells;
    };
    // Markup is not interpreted, so "<b>x</b>" takes eight cells. Each e with a combining accent
    // is one character, so that text takes two cells. An empty text draws nothing at all.
    const TCase cases[] = {{"MMMM", 4}, {"<b>x</b>", 8}, {QString::fromUtf8("e\u0301e\u0301"), 2}, {"", 0}};
    for (const TCase& c : cases) {
        banner.SetText(c.text);
        EXPECT_EQ(banner.Text(), c.text);
        const QRect lit = QORLitArea(QORDrawn(banner));
        if (c.cells == 0) {
            EXPECT_TRUE(lit.isEmpty()) << "all black";
            continue;
        }
        ASSERT_FALSE(lit.isEmpty()) << c.text.toStdString();
        EXPECT_LT(lit.left(), kCell) << c.text.toStdString();
        // The right edge must lie in the last cell and less than half a cell beyond it, so a text
        // of n characters spans about n cells.
        EXPECT_GE(lit.right(), (c.cells - 1) * kCell) << c.text.toStdString();
        EXPECT_LT(lit.right(), c.cells * kCell + kCell / 2) << c.text.toStdString();
    }
}

TEST_F(ScrollingBannerTest, MovesOnlyWhileStartedAndComesBackFromTheRight) {
    banner.SetText("MM");
    const QImage still = QORDrawn(banner);
    QTest::qWait(100);
    EXPECT_EQ(QORDrawn(banner), still) << "not started";

    banner.Start();
    EXPECT_TRUE(banner.IsScrolling());
    // The first check waits for any change from the still picture. The second waits until the text
    // has wrapped round and its left edge is past the middle.
    EXPECT_TRUE(QORDrawsWithin(banner, 2000, [&](const QImage& now) { return now != still; }));
    EXPECT_TRUE(QORDrawsWithin(banner, 5000, [&](const QImage& now) { return QORLitArea(now).left() > 200; }))
        << "the text wraps round and enters from the right";

    banner.Stop();
    EXPECT_FALSE(banner.IsScrolling());
    const QImage stopped = QORDrawn(banner);
    QTest::qWait(150);
    EXPECT_EQ(QORDrawn(banner), stopped);

    banner.SetText("MM");
    // Setting the same text again after scrolling must give back the very first picture.
    EXPECT_EQ(QORDrawn(banner), still) << "a new text starts at the left edge again";
}

} // namespace
