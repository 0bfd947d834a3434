#pragma once
// The entry page "Stars": the banner and the four star names.
#include <QWidget>

class TDataSource;
class TQORDBEdit;
class TQORScrollingBanner;

class TStarsPage : public QWidget {
    Q_OBJECT
public:
    explicit TStarsPage(TDataSource& entry, QWidget* parent = nullptr);

    TQORScrollingBanner* banner;
    TQORDBEdit* dbEditStar[4];
};
