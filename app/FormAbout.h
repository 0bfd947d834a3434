#pragma once
// The about dialog: scrolling credits on black, which run while the dialog is shown, and "Ok".
#include <QDialog>

class TQORScrollingCredits;

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);

    TQORScrollingCredits* credits = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
