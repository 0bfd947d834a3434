/*
 * Lays out the Stars page in a grid: the banner across both columns, a heading, then one row per
 * star with a label and an edit for column Star1 to Star4.
 */
#include "app/StarsPage.h"

#include <QGridLayout>

#include "app/EntryEditors.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORScrollingBanner.h"

TStarsPage::TStarsPage(TDataSource& entry, QWidget* parent) : QWidget(parent) {
    banner = new TQORScrollingBanner;
    banner->setObjectName("bannerStars");
    auto* grid = new QGridLayout(this);
    grid->addWidget(banner, 0, 0, 1, 2);
    grid->addWidget(PlainLabel("Stars:"), 1, 0, 1, 2);
    static const char* const kColumns[] = {"Star1", "Star2", "Star3", "Star4"};
    for (int i = 0; i < 4; ++i) {
        dbEditStar[i] = EntryEdit(entry, kColumns[i]);
        grid->addWidget(PlainLabel(QString("Star %1").arg(i + 1)), 2 + i, 0);
        grid->addWidget(dbEditStar[i], 2 + i, 1);
    }
    // Row 6, below the last star, takes all spare height, so the fields stay at the top.
    grid->setRowStretch(6, 1);
}
