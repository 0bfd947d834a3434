/*
 * Builds each look-up address from a host constant, a fixed path and search text passed through
 * QORAddressText.
 */
#include "app/InternetAddresses.h"

namespace {

QUrl Address(const char* host, const QString& pathAndQuery) {
    // The text is already encoded: keep it exactly as built.
    return QUrl(QString(host) + pathAndQuery, QUrl::StrictMode);
}

} // namespace

// Splits on single blanks and percent-encodes each word as UTF-8, so "Gone & Back" becomes
// "Gone+%26+Back". Two blanks in a row leave an empty word, so "a  b" becomes "a++b".
QString QORAddressText(const QString& text) {
    QStringList words = text.split(' ');
    for (QString& word : words) word = QString::fromLatin1(QUrl::toPercentEncoding(word));
    return words.join('+');
}

QUrl MovieSearchAddress(const QString& text, TMovieSearchType type) {
    // MoviesOnly gives tv=off, MoviesAndTV gives tv=both, and TVOnly gives tv=only.
    const char* tv = type == TMovieSearchType::MoviesOnly ? "off" : type == TMovieSearchType::MoviesAndTV ? "both" : "only";
    return Address(kMovieDatabaseHost, "/M/title-substring?title=" + QORAddressText(text) + "&tv=" + tv);
}

QUrl StarSearchAddress(const QString& text) { return Address(kMovieDatabaseHost, "/Name?" + QORAddressText(text)); }

QUrl AwardsAddress(TAwardsListing listing) {
    switch (listing) {
    case TAwardsListing::ByCategory: return Address(kMovieDatabaseHost, "/Oscars/ByCategory");
    case TAwardsListing::ByYear: return Address(kMovieDatabaseHost, "/Oscars/ByYear");
    // Summary, like any value outside the listed cases, opens the awards index.
    case TAwardsListing::Summary: break;
    }
    return Address(kMovieDatabaseHost, "/Oscars/");
}

QUrl OtherInformationAddress(TOtherListing listing, const QString& biography) {
    switch (listing) {
    case TOtherListing::LatestNews: return Address(kMovieDatabaseHost, "/StudioBrief/index.html");
    case TOtherListing::FamousQuotes: return Address(kMovieQuotesHost, "/movies/quotes/");
    case TOtherListing::Biographies: break;
    }
    // Biographies puts the encoded name after "?" as the whole query.
    return Address(kMovieDatabaseHost, "/M/person-biography?" + QORAddressText(biography));
}

QUrl TitleSearchAddress(const QString& title) {
    return Address(kMovieDatabaseHost, "/find?s=all&q=" + QORAddressText(title));
}
