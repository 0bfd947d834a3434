// The web addresses of the internet look-ups, the dialog's checks, and playing a clip.
#include <gtest/gtest.h>

#include <QTest>
#include <fstream>

#include "app/AVPage.h"
#include "app/DetailsPage.h"
#include "app/EntryPages.h"
#include "app/FormInternet.h"
#include "app/FormMain.h"
#include "app/InternetAddresses.h"
#include "platform/dataset/QORField.h"
#include "tests/app/MarqueeTestCatalogue.h"
#include "tests/app/MarqueeTestWindow.h"

namespace {

// Each case pairs a built address with its fully encoded form. Spaces become '+', and '&', '=',
// '#', '?', '%', '/' and quotes in the search text are percent-encoded. Example: "x&tv=off#top?"
// stays inside the title value, and the type parameter still reads only. Non-ASCII letters appear
// as their UTF-8 bytes. The Latest News and Famous Quotes cases ignore the text argument.
TEST(InternetAddressTest, SearchTextCannotChangeTheAddress) {
    struct Case {
        QUrl address;
        const char* expected;
    };
    const Case cases[] = {
        {MovieSearchAddress("Blade Runner", TMovieSearchType::MoviesOnly),
         "https://www.imdb.com/M/title-substring?title=Blade+Runner&tv=off"},
        {MovieSearchAddress("Tom & Jerry", TMovieSearchType::MoviesAndTV),
         "https://www.imdb.com/M/title-substring?title=Tom+%26+Jerry&tv=both"},
        {MovieSearchAddress("x&tv=off#top?", TMovieSearchType::TVOnly),
         "https://www.imdb.com/M/title-substring?title=x%26tv%3Doff%23top%3F&tv=only"},
        {StarSearchAddress(QString::fromUtf8("Zoë \"Z\" Saldaña")), "https://www.imdb.com/Name?Zo%C3%AB+%22Z%22+Salda%C3%B1a"},
        {AwardsAddress(TAwardsListing::ByCategory), "https://www.imdb.com/Oscars/ByCategory"},
        {AwardsAddress(TAwardsListing::ByYear), "https://www.imdb.com/Oscars/ByYear"},
        {AwardsAddress(TAwardsListing::Summary), "https://www.imdb.com/Oscars/"},
        {OtherInformationAddress(TOtherListing::LatestNews, "ignored"), "https://www.imdb.com/StudioBrief/index.html"},
        {OtherInformationAddress(TOtherListing::FamousQuotes, "ignored"), "https://www.moviequotes.com/movies/quotes/"},
        {OtherInformationAddress(TOtherListing::Biographies, "Greta Garbo"),
         "https://www.imdb.com/M/person-biography?Greta+Garbo"},
        {TitleSearchAddress("100% Love/Hate"), "https://www.imdb.com/find?s=all&q=100%25+Love%2FHate"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.address.isValid()) << c.expected;
        // Comparing the FullyEncoded string checks the exact bytes that would be sent, not a
        // decoded form.
        EXPECT_EQ(c.address.toString(QUrl::FullyEncoded).toStdString(), c.expected);
    }
}

class InternetSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = window_.Start();
        // Clears the list after the start, so the tutorial opened on a first start does not count
        // in these tests.
        window_.opened.clear();
    }

    TMarqueeTestCatalogue catalogue_;
    TMarqueeTestWindow window_{catalogue_};
    std::unique_ptr<TFormMain> form_;
};

TEST_F(InternetSearchTest, GoOpensThePagesAddressOrAsksForTheTextItNeeds) {
    TFormInternet& dialog = *form_->FormInternet;
    QTest::mouseClick(form_->butSearchNet, Qt::LeftButton);
    ASSERT_TRUE(dialog.isVisible());
    // The dialog is made the active window so focus can move within it and hasFocus can be
    // checked.
    QApplication::setActiveWindow(&dialog);
    QTest::mouseClick(dialog.butGo, Qt::LeftButton);
    EXPECT_EQ(window_.told.back(), "Please enter a Movie or TV show to search for.");
    EXPECT_TRUE(dialog.editMovie->hasFocus());
    QTest::keyClicks(dialog.editMovie, "The Third Man");
    // Clicks inside the third type button near its left edge. The expected address below shows it
    // selects the TV-only search.
    QTest::mouseClick(dialog.movieTypes[2], Qt::LeftButton, {}, QPoint(6, dialog.movieTypes[2]->height() / 2));
    QTest::mouseClick(dialog.butGo, Qt::LeftButton);

    dialog.pages->setCurrentIndex(TFormInternet::StarsPage);
    QTest::mouseClick(dialog.butGo, Qt::LeftButton);
    EXPECT_EQ(window_.told.back(), "Please enter the name of the Star you wish to search for.");

    dialog.pages->setCurrentIndex(TFormInternet::OtherPage);
    // The biography field is enabled only while the third listing, Biographies, is checked.
    EXPECT_FALSE(dialog.editBiography->isEnabled());
    dialog.otherListings[2]->setChecked(true);
    EXPECT_TRUE(dialog.editBiography->isEnabled());
    QTest::mouseClick(dialog.butGo, Qt::LeftButton);
    EXPECT_EQ(window_.told.back(), "Please enter something in the \"Who`s Biography\" field.");
    dialog.otherListings[1]->setChecked(true);
    QTest::mouseClick(dialog.butGo, Qt::LeftButton);

    // Each click on Go that showed a message opened nothing, so only the movie search and the
    // quotes page appear.
    EXPECT_EQ(window_.opened, (std::vector<std::string>{"https://www.imdb.com/M/title-substring?title=The+Third+Man&tv=only",
                                                        "https://www.moviequotes.com/movies/quotes/"}));
    dialog.close();
}

TEST_F(InternetSearchTest, TheTitleSearchAndClipPlayingSayWhatIsMissing) {
    TFormMain& form = *form_;
    QTest::mouseClick(form.entryPages->details->butSummaryFromNet, Qt::LeftButton);
    ASSERT_EQ(window_.opened.size(), 1u);
    EXPECT_EQ(window_.opened[0], TitleSearchAddress(QString::fromStdString(catalogue_.Entries()[0].title)).toString().toStdString());

    // An empty title gives a message instead of an address. Cancel restores the first entry's
    // title for the steps below.
    form.Query1.Edit();
    form.Query1.FieldByName("Title").SetAsString("");
    QTest::mouseClick(form.entryPages->details->butSummaryFromNet, Qt::LeftButton);
    EXPECT_EQ(window_.told.back(), "No title selected to search for.");
    form.Query1.Cancel();

    // A clip that was moved: only its file name is shown.
    form.Query1.Edit();
    form.Query1.FieldByName("Clipfile").SetAsString("/nowhere/at all/trailer.mpg");
    ASSERT_TRUE(form.entryPages->av->butPlay->isEnabled());
    QTest::mouseClick(form.entryPages->av->butPlay, Qt::LeftButton);
    // The message names only the file's last part, not its folders, and nothing is opened.
    EXPECT_EQ(window_.told.back(),
              "Cannot locate the Media Clip file: trailer.mpg. Please check the file location and try again.");
    EXPECT_EQ(window_.opened.size(), 1u);

    // An existing clip is handed to the desktop as a file.
    const std::string clip = catalogue_.Folder() + "clip one.wav";
    std::ofstream(clip) << "RIFF";
    form.Query1.FieldByName("Clipfile").SetAsString(clip);
    QTest::mouseClick(form.entryPages->av->butPlay, Qt::LeftButton);
    ASSERT_EQ(window_.opened.size(), 2u);
    EXPECT_EQ(window_.opened[1], QUrl::fromLocalFile(QString::fromStdString(clip)).toString().toStdString());
}

} // namespace
