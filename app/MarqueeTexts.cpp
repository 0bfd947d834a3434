/*
 * Holds the tips of the day in one function-local list, built on the first call and kept for the
 * rest of the run, so every caller gets a reference to the same strings.
 */
#include "app/MarqueeTexts.h"

const std::vector<std::string>& MarqueeTips() {
    // Adjacent string literals join at compile time into one tip, so the list holds nine tips;
    // only the support tip is put together at run time, from the shared address constant.
    static const std::vector<std::string> tips = {
        "You can add a new Category by Right-clicking the Categories list box.",
        "You can use the built-in Internet Search feature to locate anything you want to know about a movie, "
        "actor, TV show, etc..",
        "Use the Master View option for a large overview of your entire database.",
        "Marking and Unmarking entries comes in handy for viewing or printing only what you've marked.",
        "Marquee is the fastest Personal Video Database available!",
        "Have a question? Press the F1 key on your keyboard to call up the Help file or visit the Marquee "
        "website for FAQ's.",
        std::string("Missing a feature? Send your suggestions for new features to ") +
            kMarqueeSupportAddress + " - we read every one.",
        "Marquee has a self-repairing database engine!",
        "Removing a Category will not remove the entries that are in that Category. However, you will need "
        "to "
        "view them under the View All tab.",
    };
    return tips;
}
