/*
 * Builds the four entry pages on one data source and keeps direct pointers to the title box and
 * the three banners. The banner text is rebuilt from the title box whenever the Details page is
 * shown or StartDetailsBanner is called. Showing the AV or Stars page only starts that page's
 * banner.
 */
#include "app/EntryPages.h"

#include "app/AVPage.h"
#include "app/CommonPage.h"
#include "app/DetailsPage.h"
#include "app/StarsPage.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORScrollingBanner.h"

namespace {

constexpr int kBannerSpeed = 120;
constexpr const char* kNoVideoSelected = "No Video Selected...     ";

} // namespace

TEntryPages::TEntryPages(TDataSource& entry, std::string& savedRunTime, QWidget* parent)
    : QTabWidget(parent) {
    setObjectName("PageControl2");
    common = new TCommonPage(entry, savedRunTime);
    details = new TDetailsPage(entry);
    av = new TAVPage(entry);
    stars = new TStarsPage(entry);
    addTab(common, "Common");
    addTab(details, "Details");
    addTab(av, "AV");
    addTab(stars, "Stars");
    db_Title = common->db_Title;
    bannerDetails = details->banner;
    bannerAV = av->banner;
    bannerStars = stars->banner;
    // All three banners scroll at the same speed.
    for (TQORScrollingBanner* banner : {bannerDetails, bannerAV, bannerStars})
        banner->SetSpeed(kBannerSpeed);
    // Changing tabs is what starts a page's banner. Selecting the Common page starts nothing.
    connect(this, &QTabWidget::currentChanged, this, &TEntryPages::PageShown);
}

QString TEntryPages::BannerText() const {
    return "Now Playing...   " + db_Title->text() + "    ";
}

void TEntryPages::UpdateBanners() {
    const QString text = BannerText();
    for (TQORScrollingBanner* banner : {bannerDetails, bannerAV, bannerStars})
        banner->SetText(text);
}

void TEntryPages::StartDetailsBanner(TBannerScope scope) {
    bannerDetails->Start();
    // An empty title puts the fixed text on the Details banner alone, whatever scope was asked
    // for, and leaves the other two banners as they were.
    if (db_Title->text().isEmpty())
        bannerDetails->SetText(kNoVideoSelected);
    else if (scope == TBannerScope::AllBanners)
        UpdateBanners();
    else
        bannerDetails->SetText(BannerText());
}

void TEntryPages::PageShown(int page) {
    switch (page) {
    case DetailsPage:
        // All three banners are refreshed here, not just Details, so AV and Stars already show the
        // current title when their pages later only start them.
        UpdateBanners();
        bannerDetails->Start();
        break;
    case AVPage:
        bannerAV->Start();
        break;
    case StarsPage:
        bannerStars->Start();
        break;
    default:
        break;
    }
}
