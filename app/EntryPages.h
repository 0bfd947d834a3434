#pragma once
// The right-hand page control of the main window: the pages "Common", "Details", "AV" and "Stars"
// with the current entry's editors. The pages "Details", "AV" and "Stars" each carry a scrolling
// banner that names the entry on show.
#include <QTabWidget>
#include <string>

class TAVPage;
class TCommonPage;
class TDataSource;
class TDetailsPage;
class TQORDBEdit;
class TQORScrollingBanner;
class TStarsPage;

class TEntryPages : public QTabWidget {
    Q_OBJECT
public:
    enum TPage { CommonPage = 0, DetailsPage = 1, AVPage = 2, StarsPage = 3 };

    TEntryPages(TDataSource& entry, std::string& savedRunTime, QWidget* parent = nullptr);

    TCommonPage* common;
    TDetailsPage* details;
    TAVPage* av;
    TStarsPage* stars;
    TQORDBEdit* db_Title;
    TQORScrollingBanner* bannerDetails;
    TQORScrollingBanner* bannerAV;
    TQORScrollingBanner* bannerStars;

    // The text the banners show for the current entry: "Now Playing...   ", the title box's text
    // and four blanks.
    QString BannerText() const;
    // Sets all three banners to BannerText().
    void UpdateBanners();
    // Starts the "Details" banner. With a title in the title box, the banner text goes onto the
    // "Details" banner (or onto all three, when asked); without one the "Details" banner reads
    // "No Video Selected...     ".
    enum class TBannerScope { DetailsOnly, AllBanners };
    void StartDetailsBanner(TBannerScope scope);

private:
    void PageShown(int page);
};
