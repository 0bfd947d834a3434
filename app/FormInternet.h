#pragma once
// The internet search dialog: movie, star, awards and other look-ups on the web, each opened in
// the default browser by "GO!".
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <vector>

class TFormMain;

class TFormInternet : public QDialog {
    Q_OBJECT
public:
    enum TPage { MoviesPage = 0, StarsPage = 1, AwardsPage = 2, OtherPage = 3 };

    explicit TFormInternet(TFormMain& main);

    QTabWidget* pages;
    std::vector<QRadioButton*> movieTypes;  // "Movies only", "Both Movies and TV", "TV only"
    QLineEdit* editMovie;
    std::vector<QRadioButton*> starTypes;   // "Actors", "Actresses", "Directors", "Writers"
    QLineEdit* editStar;
    std::vector<QRadioButton*> awardsListings; // "by Category", "by Year", "Summary"
    std::vector<QRadioButton*> otherListings;  // "Latest Movie News", "Famous Movie Quotes", "Biographies"
    QLineEdit* editBiography;
    QWidget* labBiography;
    QPushButton* butGo;
    QPushButton* butClose;
    QPushButton* butHelp;

    // Opens the active page's address, or asks for the text it needs.
    void Go();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* Page(const QString& heading, const QString& explanation, const QString& groupTitle,
                  const QStringList& choices, std::vector<QRadioButton*>& buttons, QLineEdit** search);
    // True when text was given; otherwise says message and puts the focus into box.
    bool HasText(QLineEdit& box, const QString& message);
    static int Chosen(const std::vector<QRadioButton*>& buttons);

    TFormMain& main_;
};
