#pragma once
// The entry page "Details": the banner, producer, year, price, ID, content type, the last two
// custom fields, the summary and the button that looks the title up on the net.
#include <QLabel>
#include <QPushButton>

class TDataSource;
class TQORDBEdit;
class TQORDBMemo;
class TQORDBRadioGroup;
class TQORScrollingBanner;

class TDetailsPage : public QWidget {
    Q_OBJECT
public:
    explicit TDetailsPage(TDataSource& entry, QWidget* parent = nullptr);

    TQORScrollingBanner* banner;
    TQORDBEdit* dbEditProducer;
    TQORDBEdit* dbEditYear;
    TQORDBEdit* dbEditPrice;
    TQORDBEdit* dbEditID;
    TQORDBRadioGroup* dbChoiceContent;
    QLabel* labCust3;
    QLabel* labCust4;
    TQORDBEdit* dbEditUser3;
    TQORDBEdit* dbEditUser4;
    TQORDBMemo* dbMemoSummary;
    QPushButton* butSummaryFromNet;
};
