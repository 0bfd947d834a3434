#pragma once
// The print dialog: the layout (simple or detailed), what to print (the selected entry, the
// selected category, the marked entries or everything), and the buttons that print, preview or
// save the chosen report as PDF. It owns the two report forms, whose tables stay open for the
// run. A long report shows its progress and can be cancelled.
#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

#include "app/PrintFilter.h"
#include "platform/widgets/QORReport.h"

class QGroupBox;
class QLabel;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class TFormMain;
class TFormPrintRep;
class TFormPrintSimple;

class TFormPrintPrefs : public QDialog {
    Q_OBJECT
public:
    explicit TFormPrintPrefs(TFormMain& main);
    ~TFormPrintPrefs() override;

    std::unique_ptr<TFormPrintRep> FormPrintRep;
    std::unique_ptr<TFormPrintSimple> FormPrintSimple;

    QRadioButton* rbSimple;
    QRadioButton* rbDetailed;
    QGroupBox* rgPrintWhat;
    QRadioButton* rbSelectedEntry;
    QRadioButton* rbSelectedCategory;
    QRadioButton* rbMarkedEntries;
    QRadioButton* rbEntireLibrary;
    QLabel* lblSelectedEntry;
    QLabel* lblSelectedCategory;
    QPushButton* butPrint;
    QPushButton* butPreview;
    QPushButton* butSetup;
    QPushButton* butSavePdf;
    QPushButton* butCancel;
    QPushButton* butHelp;
    // Shown while a report is made, once it takes longer than its minimum duration.
    QProgressDialog* Progress;

    // Asks where to write a PDF file; empty when cancelled. The desktop's save dialog unless
    // replaced.
    std::function<QString(QWidget* parent)> AskPdfFile;

    // The printer that "Print" prints on and "Print Setup..." sets up.
    QPrinter& Printer() { return printer_; }
    TPrintWhat PrintWhat() const;

    void Print();
    void Preview();
    void PrintSetup();
    void SaveAsPdf();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* BuildLayoutChoice(QRadioButton*& button, const char* caption, const char* description,
                               int glyph);
    void BuildPrintWhat();
    // Turns the filters off, sets the chosen one on both tables and answers the chosen report;
    // nullptr after an error, which is shown.
    const TQORReport* PrepareReport();
    TQORReport::TProgress ProgressSteps();
    void WritePdf(const TQORReport& report, QWidget* parent);

    TFormMain& main_;
    QPrinter printer_{QPrinter::HighResolution};
};
