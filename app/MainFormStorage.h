#pragma once
// What the main window keeps between runs in "MRQ4100.ini": in section "VSet1" the custom
// fields' captions, the tip of the day's start-up setting, the category list's height and the category page's
// title grid font; in "VSet1.lbCats_Items" the category list ("Count", then "Item0", "Item1", ...); in
// "Startup" the first-run flag "StartTut".
#include <array>

class QLabel;
class TFormMain;

class TMainFormStorage {
public:
    explicit TMainFormStorage(TFormMain& form);

    void Restore();
    void Save();
    // Answers whether this is the first start ("StartTut" is 1, its default) and writes 0.
    bool TakeFirstStart();

private:
    // labCust1 to labCust4, whose captions are kept.
    std::array<QLabel*, 4> CustomLabels() const;

    TFormMain& form_;
};
