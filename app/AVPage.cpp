/*
 * Builds the entry page that edits a record's audio-visual fields, binding its check boxes, radio
 * groups and file box to named fields of the given data source. The folder button runs ChooseClip.
 * ChooseClip reads the clip type, asks ChooseFile for a path filtered by that type, and writes the
 * path into the record after putting the data set in edit mode. The Play button follows the file
 * box, enabled whenever it holds text, and ChooseClip also enables it after storing a path.
 */
#include "app/AVPage.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QStyle>
#include <QVBoxLayout>

#include "app/EntryEditors.h"
#include "platform/dataset/QORDataSource.h"
#include "platform/dataset/QORField.h"
#include "platform/widgets/QORDBCheckBox.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORDBRadioGroup.h"
#include "platform/widgets/QORScrollingBanner.h"
#include "platform/widgets/QORShowDataSetError.h"

namespace {

// The file dialog's filters for each clip type (descriptions show the patterns they take).
constexpr const char* kAudioFilter = "Audio files (*.wav *.mid *.mp3);;All files (*)";
constexpr const char* kVideoFilter = "Video files (*.wmv *.avi *.mpg *.mpeg *.mov);;All files (*)";

} // namespace

TAVPage::TAVPage(TDataSource& entry, QWidget* parent) : QWidget(parent), entry_(entry) {
    banner = new TQORScrollingBanner;
    banner->setObjectName("bannerAV");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);

    auto* features = new QGroupBox("Supported Features");
    auto* featureLayout = new QHBoxLayout(features);
    dbCheckSurround = EntryCheckBox(entry, "Surround", "Surround Sound");
    dbCheckCloseCap = EntryCheckBox(entry, "Close_cap", "Close Captioned");
    featureLayout->addWidget(dbCheckSurround);
    featureLayout->addWidget(dbCheckCloseCap);
    layout->addWidget(features);

    dbChoiceDisplay = EntryChoices(entry, "Display", "Display Format", {"Standard", "Wide Screen"}, 2);
    layout->addWidget(dbChoiceDisplay);

    auto* trailer = new QGroupBox("Movie Trailer (or audio clip)");
    auto* trailerLayout = new QVBoxLayout(trailer);
    dbChoiceClipType = EntryChoices(entry, "Av_clip", "Clip Type", {"Video", "Audio"}, 2);
    trailerLayout->addWidget(dbChoiceClipType);
    auto* fileRow = new QHBoxLayout;
    dbEditMMFile = EntryEdit(entry, "Clipfile", "dbEditMMFile");
    butChooseClip = new QToolButton;
    butChooseClip->setObjectName("butChooseClip");
    butChooseClip->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    butChooseClip->setToolTip("Choose the clip file");
    butPlay = new QPushButton("Play");
    butPlay->setObjectName("butPlay");
    // Play starts disabled; the textChanged connection at the end of the constructor enables it
    // once the file box holds a path.
    butPlay->setEnabled(false);
    fileRow->addWidget(dbEditMMFile, 1);
    fileRow->addWidget(butChooseClip);
    fileRow->addWidget(butPlay);
    trailerLayout->addLayout(fileRow);
    layout->addWidget(trailer);
    layout->addStretch();

    // By default the desktop's open-file dialog is shown with no starting folder, and it answers
    // an empty string when cancelled.
    ChooseFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, QString(), filter);
    };
    connect(butChooseClip, &QToolButton::clicked, this, &TAVPage::ChooseClip);
    // Any text, whether typed or loaded from the record, enables Play, and clearing the box
    // disables it again.
    connect(dbEditMMFile, &QLineEdit::textChanged, this,
            [this](const QString& path) { butPlay->setEnabled(!path.isEmpty()); });
}

void TAVPage::ChooseClip() {
    // An index below zero means no clip type is chosen yet, so the user is told and no dialog
    // opens.
    const int type = dbChoiceClipType->ItemIndex();
    if (type < 0) {
        QMessageBox::information(this, "Marquee", "Please select a Clip Type to continue.");
        return;
    }
    // The type is matched by item text: item 1 ("Audio") picks the audio title and filter, and any
    // other item picks video.
    const bool audio = dbChoiceClipType->Items().value(type) == "Audio";
    const QString path = ChooseFile(this, audio ? "Select an Audio file" : "Select a Video file",
                                    audio ? kAudioFilter : kVideoFilter);
    // A cancelled dialog leaves the record untouched.
    if (path.isEmpty()) return;
    try {
        TDataSet& dataSet = *entry_.DataSet();
        // The record is put in edit mode before the field is written; any failure from the data
        // set is shown in a message instead of being raised further.
        dataSet.Edit();
        dataSet.FieldByName("clipfile").SetAsString(path.toStdString());
        butPlay->setEnabled(true);
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
}
