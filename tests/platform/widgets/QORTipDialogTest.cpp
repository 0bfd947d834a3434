/*
 * Checks the tip dialog's buttons and its startup check box, found among its children by object
 * name. In random mode a supplied source picks the tips, and a shown tip is never picked again at
 * once. In order mode the tips go round both ways. The check box starts from the setting on each
 * showing and is written back only when the dialog closes.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <random>
#include <set>

#include "platform/widgets/QORTipDialog.h"

namespace {

// Builds "Tip 0" up to "Tip n-1", so a tip's text gives its index.
QStringList Tips(int count) {
    QStringList tips;
    for (int i = 0; i < count; ++i)
        tips << QStringLiteral("Tip %1").arg(i);
    return tips;
}

class TipDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.SetCaption("Tip of the day");
        dialog.SetTitle("MRQ4100 Tips");
        dialog.SetTips(Tips(9));
    }
    template <typename T> T* Child(const char* name) { return dialog.findChild<T*>(name); }

    TQORTipDialog dialog;
};

TEST_F(TipDialogTest, NextTipInRandomModeNeverRepeatsTheTipOnShow) {
    dialog.SetRandom(true);
    std::mt19937 engine(7);
    std::vector<int> bounds;
    std::vector<int> draws;
    // The source records each bound it is asked for and returns a seeded draw below that bound, so
    // the run is repeatable.
    dialog.SetRandomSource([&](int bound) {
        bounds.push_back(bound);
        draws.push_back(std::uniform_int_distribution<int>(0, bound - 1)(engine));
        return draws.back();
    });
    dialog.show();
    // The first draw, on showing, picks among all nine tips.
    EXPECT_EQ(dialog.CurrentIndex(), draws.at(0)) << "the showing draws among all tips";
    EXPECT_EQ(Child<QLabel>("tip")->text(), dialog.CurrentTip());
    EXPECT_TRUE(Child<QPushButton>("previous")->isHidden());

    std::set<int> seen = {dialog.CurrentIndex()};
    for (int click = 0; click < 200; ++click) {
        const int before = dialog.CurrentIndex();
        Child<QPushButton>("next")->click();
        ASSERT_NE(dialog.CurrentIndex(), before) << "click " << click;
        ASSERT_GE(dialog.CurrentIndex(), 0);
        ASSERT_LT(dialog.CurrentIndex(), 9);
        seen.insert(dialog.CurrentIndex());
    }
    EXPECT_EQ(seen.size(), 9u) << "every tip can come";
    EXPECT_EQ(bounds.front(), 9);
    // Every later bound is 8, one less than the tip count. So the dialog draws among the other
    // tips and never among the one shown.
    EXPECT_EQ(std::set<int>(bounds.begin() + 1, bounds.end()), std::set<int>{8});

    // A source that always says the same keeps alternating, and one tip stays on show.
    dialog.SetRandomSource([](int) { return 0; });
    const int first = dialog.CurrentIndex();
    dialog.NextTip();
    const int second = dialog.CurrentIndex();
    dialog.NextTip();
    EXPECT_NE(first, second);
    EXPECT_NE(dialog.CurrentIndex(), second);
    // With one tip there is nothing else to pick, and NextTip keeps it.
    dialog.SetTips({"Only"});
    dialog.NextTip();
    EXPECT_EQ(dialog.CurrentTip(), "Only");
}

TEST_F(TipDialogTest, InOrderModeTheTipsGoRoundBothWays) {
    dialog.show();
    // The previous button is shown only in order mode; in random mode it is hidden.
    EXPECT_FALSE(Child<QPushButton>("previous")->isHidden());
    EXPECT_EQ(dialog.CurrentTip(), "Tip 0");
    Child<QPushButton>("next")->click();
    EXPECT_EQ(dialog.CurrentTip(), "Tip 1");
    Child<QPushButton>("previous")->click();
    // Two steps back from Tip 1 wrap past Tip 0 to the last tip, Tip 8.
    Child<QPushButton>("previous")->click();
    EXPECT_EQ(dialog.CurrentTip(), "Tip 8");
    dialog.hide();
    dialog.show();
    // The dialog was left on Tip 8, and the next showing moves on by one, wrapping to Tip 0.
    EXPECT_EQ(dialog.CurrentTip(), "Tip 0") << "the next showing moves on";
}

TEST_F(TipDialogTest, TheCheckBoxStartsFromTheSettingAndIsWrittenBackOnClose) {
    EXPECT_EQ(dialog.windowTitle(), "Tip of the day");
    EXPECT_EQ(Child<QLabel>("title")->text(), "MRQ4100 Tips");
    EXPECT_EQ(Child<QPushButton>("next")->text(), "&Next Tip");
    EXPECT_EQ(Child<QPushButton>("previous")->text(), "&Previous Tip");
    EXPECT_EQ(Child<QPushButton>("ok")->text(), "&OK");
    auto* box = Child<QCheckBox>("showAtStartup");
    EXPECT_EQ(box->text(), " &Show tips at startup");

    dialog.SetShowAtStartup(true);
    dialog.show();
    EXPECT_TRUE(box->isChecked());
    box->click();
    // Clicking the box changes only the box; the setting is written when the dialog closes.
    EXPECT_TRUE(dialog.ShowAtStartup()) << "written when the dialog closes, not before";
    Child<QPushButton>("ok")->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.ShowAtStartup());

    dialog.show();
    EXPECT_FALSE(box->isChecked());
    box->click();
    // Closing by the window's close button also writes the box's state back.
    dialog.close(); // the window's close button
    EXPECT_TRUE(dialog.ShowAtStartup());

    dialog.SetShowAtStartup(false);
    dialog.show();
    EXPECT_FALSE(box->isChecked()) << "each showing starts from the setting";
    // Rejecting, as Escape does, writes the box back too, here unchecked, so the setting stays
    // false.
    dialog.reject(); // Escape
    EXPECT_FALSE(dialog.ShowAtStartup());
}

} // namespace
