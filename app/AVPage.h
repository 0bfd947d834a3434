#pragma once
// The entry page "AV": the banner, the supported features, the display format, and the linked
// trailer or audio clip with its type, file box, file chooser and "Play" button.
#include <QPushButton>
#include <QToolButton>
#include <functional>

class TDataSource;
class TQORDBCheckBox;
class TQORDBEdit;
class TQORDBRadioGroup;
class TQORScrollingBanner;

class TAVPage : public QWidget {
    Q_OBJECT
public:
    explicit TAVPage(TDataSource& entry, QWidget* parent = nullptr);

    TQORScrollingBanner* banner;
    TQORDBCheckBox* dbCheckSurround;
    TQORDBCheckBox* dbCheckCloseCap;
    TQORDBRadioGroup* dbChoiceDisplay;
    TQORDBRadioGroup* dbChoiceClipType;
    TQORDBEdit* dbEditMMFile;
    QToolButton* butChooseClip;
    QPushButton* butPlay;

    // Asks for a file: (parent, title, filter) -> the chosen full path, empty when cancelled.
    // The desktop's file dialog unless replaced (tests).
    std::function<QString(QWidget*, const QString&, const QString&)> ChooseFile;

    // The folder button: needs a clip type, then asks for a file of that type.
    void ChooseClip();

private:
    TDataSource& entry_;
};
