#pragma once
// The preview window of a report: the platform's print preview with the report's pages, and a
// "Save as PDF..." button on its tool bar that asks the owner to write the same pages to a file.
// An error while the pages are made is shown in a message box; the preview then shows the pages
// made before it.
#include <QPrintPreviewDialog>

#include "platform/widgets/QORReport.h"

class QAction;

class TQORReportPreview : public QPrintPreviewDialog {
    Q_OBJECT
public:
    TQORReportPreview(const TQORReport& report, QPrinter& printer, TQORReport::TProgress progress,
                      QWidget* parent = nullptr);

    QAction* SaveAsPdfAction = nullptr;

signals:
    void saveAsPdfRequested();

private:
    void PaintPages(QPrinter* printer);

    const TQORReport& report_;
    TQORReport::TProgress progress_;
};
