/*
 * Builds a four-tab dialog whose pages come from Page. Each page's radio buttons are collected
 * into a member vector, and the movie and star pages also get a search box. Go reads the current
 * tab and turns the checked radio's index into the matching enum through Chosen. It then builds an
 * address and hands it to the main form's opener. The Other page gets an extra biography row that
 * is enabled only while "Biographies" is checked.
 */
#include "app/FormInternet.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/EntryEditors.h"
#include "app/FormMain.h"
#include "app/InternetAddresses.h"

namespace {

constexpr int kHelpTopic = 150;

QLabel* Heading(const QString& text) {
    QLabel* label = PlainLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TFormInternet::TFormInternet(TFormMain& main) : QDialog(&main), main_(main) {
    setObjectName("FormInternet");
    setWindowTitle("Internet Search & Video Information");
    setModal(true);
    pages = new QTabWidget;
    // Every tab's caption shows in full: the dialog grows to the tab row's width.
    pages->setUsesScrollButtons(false);
    pages->setElideMode(Qt::ElideNone);
    pages->addTab(Page("Searches the Online Internet Movie Database",
                       "You can filter your search by only Movies, TV, or both.", "Search Type",
                       {"Movies only", "Both Movies and TV", "TV only"}, movieTypes, &editMovie),
                  "Search the Net for Movies");
    pages->addTab(Page("Search for the Stars!", "You can filter your search by Actors, Actresses, Directors, or Writers.",
                       "Search Type", {"Actors", "Actresses", "Directors", "Writers"}, starTypes, &editStar),
                  "Search for Stars");
    pages->addTab(Page("Information on Awards", "Select the Listing type below and click the GO button.",
                       "Awards Listing", {"by Category", "by Year", "Summary"}, awardsListings, nullptr),
                  "Awards Information");
    QWidget* other = Page("News & Biographies", "Select the Listing type below and click the GO button.",
                          "Search Type", {"Latest Movie News", "Famous Movie Quotes", "Biographies"}, otherListings,
                          nullptr);
    auto* biographyRow = new QHBoxLayout;
    labBiography = PlainLabel("Who's Biography?");
    editBiography = new QLineEdit;
    editBiography->setObjectName("editBiography");
    biographyRow->addWidget(labBiography);
    biographyRow->addWidget(editBiography, 1);
    // Inserted at index 3, after the heading (0), the explanation (1) and the group (2), so the
    // row sits above the trailing stretch. This depends on Page adding its items in that order to
    // a QVBoxLayout.
    static_cast<QVBoxLayout*>(other->layout())->insertLayout(3, biographyRow);
    pages->addTab(other, "Other Information");
    // The biography box is for "Biographies" only.
    const auto enableBiography = [this](bool enabled) {
        labBiography->setEnabled(enabled);
        editBiography->setEnabled(enabled);
        if (enabled) editBiography->setFocus();
    };
    // The row starts disabled because Page checks "Latest Movie News", the first choice.
    enableBiography(false);
    // toggled fires on both checking and unchecking, so moving away from "Biographies" disables
    // the box again.
    connect(otherListings[2], &QRadioButton::toggled, this, enableBiography);

    butGo = new QPushButton("GO!");
    QFont bold = butGo->font();
    bold.setBold(true);
    butGo->setFont(bold);
    butGo->setDefault(true);
    butClose = new QPushButton("Close");
    butHelp = new QPushButton("Help");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {butGo, butClose, butHelp}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);
    // A fixed-size constraint sizes the dialog to its layout's hint and prevents resizing.
    // Together with no scroll buttons, this widens the dialog to fit every tab caption.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(butGo, &QPushButton::clicked, this, &TFormInternet::Go);
    connect(butClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(butHelp, &QPushButton::clicked, this, [this] { main_.Help().ShowTopic(kHelpTopic); });
}

QWidget* TFormInternet::Page(const QString& heading, const QString& explanation, const QString& groupTitle,
                             const QStringList& choices, std::vector<QRadioButton*>& buttons, QLineEdit** search) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Heading(heading));
    layout->addWidget(PlainLabel(explanation));
    auto* group = new QGroupBox(groupTitle);
    auto* grid = new QGridLayout(group);
    // Choices fill two columns from top to bottom. Four choices give rows = 2: indices 0 and 1 go
    // in column 0, and 2 and 3 in column 1. Three choices also give rows = 2, leaving the third
    // alone at the top of column 1.
    const int rows = (choices.size() + 1) / 2;
    for (int i = 0; i < choices.size(); ++i) {
        auto* button = new QRadioButton(choices[i]);
        // Only the first choice starts checked. Radio buttons in one group box are exclusive, so
        // exactly one stays checked.
        button->setChecked(i == 0);
        grid->addWidget(button, i % rows, i / rows);
        buttons.push_back(button);
    }
    layout->addWidget(group);
    if (search) {
        auto* row = new QHBoxLayout;
        *search = new QLineEdit;
        row->addWidget(PlainLabel("Search for:"));
        row->addWidget(*search, 1);
        layout->addLayout(row);
    }
    layout->addStretch();
    return page;
}

int TFormInternet::Chosen(const std::vector<QRadioButton*>& buttons) {
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return static_cast<int>(i);
    // If no button is checked, the first choice is used.
    return 0;
}

bool TFormInternet::HasText(QLineEdit& box, const QString& message) {
    if (!box.text().isEmpty()) return true;
    main_.Dialogs().Inform(this, message);
    box.setFocus();
    return false;
}

void TFormInternet::Go() {
    switch (pages->currentIndex()) {
    case MoviesPage:
        if (HasText(*editMovie, "Please enter a Movie or TV show to search for."))
            main_.Opener()(MovieSearchAddress(editMovie->text(), static_cast<TMovieSearchType>(Chosen(movieTypes))));
        break;
    case StarsPage:
        if (HasText(*editStar, "Please enter the name of the Star you wish to search for."))
            main_.Opener()(StarSearchAddress(editStar->text()));
        break;
    // Awards listings need no text, so the address is opened at once.
    case AwardsPage: main_.Opener()(AwardsAddress(static_cast<TAwardsListing>(Chosen(awardsListings)))); break;
    case OtherPage: {
        const auto listing = static_cast<TOtherListing>(Chosen(otherListings));
        if (listing == TOtherListing::Biographies &&
            !HasText(*editBiography, "Please enter something in the \"Who`s Biography\" field."))
            break;
        // The biography text is passed for every listing, even when empty. Only "Biographies"
        // requires it to be filled.
        main_.Opener()(OtherInformationAddress(listing, editBiography->text()));
        break;
    }
    default: break;
    }
}

void TFormInternet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The movie box gets the focus only when the movie tab is current. The other tabs keep the
    // dialog's default focus.
    if (pages->currentIndex() == MoviesPage) editMovie->setFocus();
}
