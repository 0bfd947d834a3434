#pragma once
// The web addresses of the internet look-ups: searches of the movie database and the
// movie-quotes site. Search text goes into an address with each blank as "+" and every other
// character that is not a plain letter, digit or one of "-._~" percent-encoded, so that "&", "#",
// "?" or non-ASCII letters in a search can never change which page opens or add parameters.
#include <QString>
#include <QUrl>

inline constexpr const char* kMovieDatabaseHost = "https://www.imdb.com";
inline constexpr const char* kMovieQuotesHost = "https://www.moviequotes.com";

enum class TMovieSearchType { MoviesOnly, MoviesAndTV, TVOnly };
enum class TAwardsListing { ByCategory, ByYear, Summary };
enum class TOtherListing { LatestNews, FamousQuotes, Biographies };

// Text for an address: blanks as "+", everything else outside the unreserved characters
// percent-encoded as UTF-8.
QString QORAddressText(const QString& text);

QUrl MovieSearchAddress(const QString& text, TMovieSearchType type);
QUrl StarSearchAddress(const QString& text);
QUrl AwardsAddress(TAwardsListing listing);
// biography: the name searched for with Biographies; ignored by the other listings.
QUrl OtherInformationAddress(TOtherListing listing, const QString& biography);
// "View Summary from Net...": the title search.
QUrl TitleSearchAddress(const QString& title);
