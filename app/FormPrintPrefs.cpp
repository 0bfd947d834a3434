/*
 * Builds the print dialog in its constructor and sends its action buttons through one path.
 * PrintWhat turns the radio buttons into a choice, and PrepareReport turns that choice and the
 * main window's current selection into a filter set on both report forms. Print, Preview and
 * SaveAsPdf then hand the chosen form's report to the printer, a preview window or a PDF file.
 * Printing and previewing share printer_, and every run shares the one Progress dialog, which
 * ProgressSteps resets before the run and the caller resets after it. Those three buttons close
 * the dialog with accept whether or not a report was made.
 */
#include "app/FormPrintPrefs.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/FormMain.h"
#include "app/PrintRep.h"
#include "app/PrintSimple.h"
#include "platform/widgets/QORReportPreview.h"
#include "platform/widgets/QORShowDataSetError.h"

namespace {

// The page the Help button opens; THelpRouter maps 200 to the printing page.
constexpr int kHelpTopic = 200;
// A run expected to finish within this many milliseconds never shows the progress dialog.
constexpr int kProgressDelayMilliseconds = 400;

} // namespace

TFormPrintPrefs::TFormPrintPrefs(TFormMain& main) : QDialog(&main), main_(main) {
    setObjectName("FormPrintPrefs");
    setWindowTitle("Marquee Print Preferences");
    setModal(true);

    // Both forms are always created so either layout can be chosen; the dialog owns them for its
    // whole lifetime.
    FormPrintRep = std::make_unique<TFormPrintRep>();
    FormPrintSimple = std::make_unique<TFormPrintSimple>();
    // The tables open with their forms; without a database they open when first printed.
    if (main.dbVideos.GetConnected()) {
        // An error opening either table is shown and the dialog is still built; PrepareReport
        // opens both tables again before every report.
        try {
            FormPrintSimple->OpenTable();
            FormPrintRep->OpenTable();
        } catch (const std::exception& error) {
            QORShowDataSetError(this, error);
        }
    }

    auto* layout = new QVBoxLayout(this);
    auto* layouts = new QHBoxLayout;
    layouts->addWidget(
        BuildLayoutChoice(rbSimple, "Print Simple Layout",
                          "The Simple Report includes\r\nonly the most basic information\r\nbut many more "
                          "entries can be\r\nprinted per page.",
                          QStyle::SP_FileDialogListView));
    layouts->addWidget(
        BuildLayoutChoice(rbDetailed, "Print Detailed Layout",
                          "The Detailed Report includes\r\nall details but only a few entries\r\nare "
                          "printed per page.",
                          QStyle::SP_FileDialogDetailedView));
    // The two choices sit in boxes of their own; the group makes them exclusive.
    auto* layoutGroup = new QButtonGroup(this);
    layoutGroup->addButton(rbSimple);
    layoutGroup->addButton(rbDetailed);
    rbSimple->setChecked(true);
    layout->addLayout(layouts);
    BuildPrintWhat();
    layout->addWidget(rgPrintWhat);

    auto* buttons = new QHBoxLayout;
    // Each entry binds a reference to the member pointer, so the loop below assigns the new
    // buttons straight to butPrint, butPreview and the rest.
    const std::pair<QPushButton*&, const char*> captions[] = {
        {butPrint, "Print"},          {butPreview, "Preview..."},
        {butSetup, "Print Setup..."}, {butSavePdf, "Save as PDF..."},
        {butCancel, "Cancel"},        {butHelp, "Help"},
    };
    for (const auto& [button, caption] : captions) {
        button = new QPushButton(caption);
        // With auto-default off on every button, Enter triggers butPrint rather than whichever
        // button has the focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    butPrint->setDefault(true);
    layout->addLayout(buttons);
    connect(butPrint, &QPushButton::clicked, this, &TFormPrintPrefs::Print);
    connect(butPreview, &QPushButton::clicked, this, &TFormPrintPrefs::Preview);
    connect(butSetup, &QPushButton::clicked, this, &TFormPrintPrefs::PrintSetup);
    connect(butSavePdf, &QPushButton::clicked, this, &TFormPrintPrefs::SaveAsPdf);
    connect(butCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(butHelp, &QPushButton::clicked, this, [this] { main_.Help().ShowTopic(kHelpTopic); });

    // A range of 0 to 0 shows a busy indicator until the progress callback sets a real maximum;
    // reset keeps the dialog hidden until a report runs.
    Progress = new QProgressDialog("Preparing the report...", "Cancel", 0, 0, this);
    Progress->setObjectName("PrintProgress");
    Progress->setWindowModality(Qt::WindowModal);
    Progress->setMinimumDuration(kProgressDelayMilliseconds);
    Progress->reset();

    AskPdfFile = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, "Save as PDF", "Marquee Library.pdf",
                                            "PDF files (*.pdf)");
    };
    // Fixes the size to the laid-out size, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

TFormPrintPrefs::~TFormPrintPrefs() = default;

// Builds one layout choice: a 48 by 48 standard icon from the current style beside the radio
// button and its description. The new radio button is written through button, so the caller's
// member is set; glyph is a QStyle::StandardPixmap value passed as an int.
QWidget* TFormPrintPrefs::BuildLayoutChoice(QRadioButton*& button, const char* caption,
                                            const char* description, int glyph) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    auto* picture = new QLabel;
    picture->setPixmap(style()->standardIcon(static_cast<QStyle::StandardPixmap>(glyph)).pixmap(48, 48));
    layout->addWidget(picture);
    auto* texts = new QVBoxLayout;
    button = new QRadioButton(caption);
    texts->addWidget(button);
    // The description's line breaks are Windows line ends.
    auto* about = new QLabel(QString(description).remove('\r'));
    about->setTextFormat(Qt::PlainText);
    texts->addWidget(about);
    layout->addLayout(texts);
    return box;
}

void TFormPrintPrefs::BuildPrintWhat() {
    rgPrintWhat = new QGroupBox("Print what?");
    auto* layout = new QGridLayout(rgPrintWhat);
    rbSelectedEntry = new QRadioButton("Selected Entry");
    rbSelectedCategory = new QRadioButton("Selected Category");
    rbMarkedEntries = new QRadioButton("Marked Entries");
    rbEntireLibrary = new QRadioButton("Entire Library");
    // Selected Entry starts checked; PrintWhat also falls back to it.
    rbSelectedEntry->setChecked(true);
    layout->addWidget(rbSelectedEntry, 0, 0);
    layout->addWidget(rbSelectedCategory, 1, 0);
    layout->addWidget(rbMarkedEntries, 2, 0);
    layout->addWidget(rbEntireLibrary, 3, 0);
    lblSelectedEntry = new QLabel;
    lblSelectedCategory = new QLabel;
    // The selection names come from the library, so they are shown as plain text and never as rich
    // text.
    for (QLabel* label : {lblSelectedEntry, lblSelectedCategory})
        label->setTextFormat(Qt::PlainText);
    layout->addWidget(lblSelectedEntry, 0, 1);
    layout->addWidget(lblSelectedCategory, 1, 1);
}

// Refreshes both labels on every show, so they name the main window's current selection rather
// than the one at construction.
void TFormPrintPrefs::showEvent(QShowEvent* event) {
    lblSelectedEntry->setText("Selected Entry: " + QString::fromStdString(main_.SelectedTitle));
    lblSelectedCategory->setText("Selected Category: " + QString::fromStdString(main_.SelectedCategory));
    QDialog::showEvent(event);
}

// Checks the other three buttons in turn; SelectedEntry is answered when none of them is checked,
// which covers rbSelectedEntry itself.
TPrintWhat TFormPrintPrefs::PrintWhat() const {
    if (rbSelectedCategory->isChecked()) return TPrintWhat::SelectedCategory;
    if (rbMarkedEntries->isChecked()) return TPrintWhat::MarkedEntries;
    if (rbEntireLibrary->isChecked()) return TPrintWhat::EntireLibrary;
    return TPrintWhat::SelectedEntry;
}

// The same filter goes to both forms, whichever layout is chosen. The answered report is a member
// of a form the dialog owns, so the pointer stays valid while the dialog lives. Any std::exception
// from building the filter, opening or filtering is shown here, and the caller gets nullptr.
const TQORReport* TFormPrintPrefs::PrepareReport() {
    try {
        const std::optional<std::string> filter =
            PrintFilter(PrintWhat(), main_.SelectedTitle, main_.SelectedCategory);
        for (TPrintReportForm* form : {static_cast<TPrintReportForm*>(FormPrintSimple.get()),
                                       static_cast<TPrintReportForm*>(FormPrintRep.get())}) {
            form->OpenTable();
            form->ApplyFilter(filter);
        }
        return rbSimple->isChecked() ? &FormPrintSimple->Report : &FormPrintRep->Report;
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
        return nullptr;
    }
}

// Resets Progress for a new run and answers the callback that receives the counts: for 3 printed
// of a total of 12, the bar gets maximum 12 and value 3. The callback answers false once Cancel
// has been pressed in the progress dialog.
TQORReport::TProgress TFormPrintPrefs::ProgressSteps() {
    Progress->reset();
    return [this](int printed, int total) {
        Progress->setMaximum(total);
        Progress->setValue(printed);
        return !Progress->wasCanceled();
    };
}

void TFormPrintPrefs::Print() {
    if (const TQORReport* report = PrepareReport()) {
        try {
            // Only DeviceFailed produces a message, naming the printer; exceptions are shown as
            // data-set errors.
            if (report->Print(printer_, ProgressSteps()) == TQORReport::TResult::DeviceFailed)
                main_.Dialogs().Inform(this,
                                       "The printer \"" + printer_.printerName() + "\" cannot be used.");
        } catch (const std::exception& error) {
            QORShowDataSetError(this, error);
        }
        // Hides the progress dialog after the run, including after an error or a cancel.
        Progress->reset();
    }
    accept();
}

void TFormPrintPrefs::Preview() {
    if (const TQORReport* report = PrepareReport()) {
        // The preview gets the report, the shared printer and a fresh progress callback. Its
        // save-as-PDF request writes the same report with the preview as parent, so the file
        // dialog and any message open over it.
        TQORReportPreview preview(*report, printer_, ProgressSteps(), this);
        connect(&preview, &TQORReportPreview::saveAsPdfRequested, this,
                [this, report, &preview] { WritePdf(*report, &preview); });
        // exec blocks until the preview closes; the preview, and the lambda's reference to it,
        // live only for this call.
        preview.exec();
        Progress->reset();
    }
    accept();
}

void TFormPrintPrefs::PrintSetup() {
    // Works on printer_ itself, so later Print and Preview runs use the settings chosen here.
    QPrintDialog setup(&printer_, this);
    setup.exec();
}

void TFormPrintPrefs::SaveAsPdf() {
    if (const TQORReport* report = PrepareReport()) WritePdf(*report, this);
    accept();
}

void TFormPrintPrefs::WritePdf(const TQORReport& report, QWidget* parent) {
    QString path = AskPdfFile(parent);
    // An empty path means the save dialog was cancelled: nothing is written and Progress is not
    // touched.
    if (path.isEmpty()) return;
    // Case is ignored, so "Library.PDF" is kept as it is, while "Library" becomes "Library.pdf".
    if (!path.endsWith(".pdf", Qt::CaseInsensitive)) path += ".pdf";
    try {
        // A DeviceFailed result names the file; parent is this dialog or the preview window, so
        // the message opens over whichever asked.
        if (report.SavePdf(path, ProgressSteps()) == TQORReport::TResult::DeviceFailed)
            main_.Dialogs().Inform(parent, "The file \"" + path + "\" cannot be written.");
    } catch (const std::exception& error) {
        QORShowDataSetError(parent, error);
    }
    Progress->reset();
}
