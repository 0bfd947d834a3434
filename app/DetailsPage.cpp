/*
 * Builds the "Details" page. Every editor is bound to the single entry data source passed in, so
 * each one shows and edits a column of that source's current row. The widgets are then placed on a
 * four-column grid, and the summary's row is the only one that stretches.
 */
#include "app/DetailsPage.h"

#include <QGridLayout>

#include "app/EntryEditors.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORDBMemo.h"
#include "platform/widgets/QORDBRadioGroup.h"
#include "platform/widgets/QORScrollingBanner.h"

TDetailsPage::TDetailsPage(TDataSource& entry, QWidget* parent) : QWidget(parent) {
    banner = new TQORScrollingBanner;
    banner->setObjectName("bannerDetails");
    dbEditProducer = EntryEdit(entry, "Producer");
    dbEditYear = EntryEdit(entry, "Year");
    dbEditPrice = EntryEdit(entry, "Price");
    dbEditID = EntryEdit(entry, "ID");
    // The four captions are laid out in two columns, and the caption of the chosen item is what is
    // written to the "Content" column.
    dbChoiceContent =
        EntryChoices(entry, "Content", "Content Type", {"Movie", "Televsion", "Video Clip", "Home Movie"}, 2);
    labCust3 = PlainLabel("Custom-3");
    labCust3->setObjectName("labCust3");
    labCust4 = PlainLabel("Custom-4");
    labCust4->setObjectName("labCust4");
    dbEditUser3 = EntryEdit(entry, "User3");
    dbEditUser4 = EntryEdit(entry, "User4");
    dbMemoSummary = new TQORDBMemo;
    dbMemoSummary->setObjectName("dbMemoSummary");
    dbMemoSummary->SetDataSource(&entry);
    dbMemoSummary->SetDataField("Summary");
    // The summary takes the page's remaining height rather than asking for its own.
    dbMemoSummary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    dbMemoSummary->setMinimumHeight(60);
    butSummaryFromNet = new QPushButton("View Summary from Net...");
    butSummaryFromNet->setObjectName("butSummaryFromNet");

    // Column 0 holds the captions and columns 1 to 3 hold the editors. Cells spanning three
    // columns let one editor fill the width, while row 2 puts year and price side by side.
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(4);
    grid->addWidget(banner, 0, 0, 1, 4);
    grid->addWidget(PlainLabel("Produced by"), 1, 0);
    grid->addWidget(dbEditProducer, 1, 1, 1, 3);
    grid->addWidget(PlainLabel("Release Year"), 2, 0);
    grid->addWidget(dbEditYear, 2, 1);
    grid->addWidget(PlainLabel("Price"), 2, 2);
    grid->addWidget(dbEditPrice, 2, 3);
    grid->addWidget(PlainLabel("ID"), 3, 0);
    grid->addWidget(dbEditID, 3, 1);
    grid->addWidget(dbChoiceContent, 4, 0, 1, 4);
    grid->addWidget(labCust3, 5, 0);
    grid->addWidget(dbEditUser3, 5, 1, 1, 3);
    grid->addWidget(labCust4, 6, 0);
    grid->addWidget(dbEditUser4, 6, 1, 1, 3);
    grid->addWidget(PlainLabel("Summary"), 7, 0);
    grid->addWidget(dbMemoSummary, 8, 0, 1, 4);
    grid->addWidget(butSummaryFromNet, 9, 0, 1, 4, Qt::AlignRight);
    // Only row 8, the summary, takes extra height, so a taller page lengthens the memo and leaves
    // every other row at its natural size.
    grid->setRowStretch(8, 1);
}
