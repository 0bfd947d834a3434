#pragma once
// The entry page "Common": title, director, category, media format, ratings, run time with its
// keypad, the first two custom fields, the multi-set pieces counter and the mark.
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

class TDataSource;
class TQORDBCheckBox;
class TQORDBComboBox;
class TQORDBEdit;
class TRunTimeKeypad;

class TCommonPage : public QWidget {
    Q_OBJECT
public:
    // savedRunTime: where the run time is kept while the keypad is open, for its cancel button.
    TCommonPage(TDataSource& entry, std::string& savedRunTime, QWidget* parent = nullptr);

    TQORDBEdit* db_Title;
    TQORDBEdit* dbEditDirector;
    TQORDBComboBox* comboCats;
    TQORDBComboBox* comboFormat;
    TQORDBComboBox* comboRated;
    TQORDBComboBox* comboRating;
    TQORDBEdit* DBEditRuntime;
    QToolButton* butKeypad;
    TRunTimeKeypad* keypad;
    QLabel* labCust1;
    QLabel* labCust2;
    TQORDBEdit* dbEditUser1;
    TQORDBEdit* dbEditUser2;
    TQORDBCheckBox* DBchkMulti;
    QLabel* labTapes;
    TQORDBEdit* DBEditTapes;
    QToolButton* UpDown1Up;
    QToolButton* UpDown1Down;
    TQORDBCheckBox* DBchkMark; // hidden; bound to Marked
    QCheckBox* BitchkMark;     // what the user sees and clicks

    // The category list the category box offers each time it drops down.
    std::function<std::vector<std::string>()> Categories;

    // The pieces counter's step: +1 or -1, kept within 0..100.
    void StepPieces(int step);
    void ToggleKeypad();

signals:
    // The visible mark box was clicked: the window runs its mark command.
    void markClicked();

private:
    QWidget* RunTimeRow();
    QWidget* PiecesRow();
    // Changes the run time through the field (the box shows it); false when the entry cannot be
    // edited now.
    bool EditRunTime(const std::function<QString(const QString&)>& change);
    void CloseKeypad(bool keep);

    TDataSource& entry_;
    std::string& savedRunTime_;
};
