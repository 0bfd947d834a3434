/*
 * Renders the report on whatever printer the preview dialog passes each time it asks for pages. It
 * also adds a Save as PDF action to the first tool bar found among the dialog's children. The
 * action only emits saveAsPdfRequested, leaving the file writing to the owner.
 */
#include "platform/widgets/QORReportPreview.h"

#include <QAction>
#include <QPrinter>
#include <QToolBar>

#include "platform/widgets/QORShowDataSetError.h"

TQORReportPreview::TQORReportPreview(const TQORReport& report, QPrinter& printer,
                                     TQORReport::TProgress progress, QWidget* parent)
    : QPrintPreviewDialog(&printer, parent), report_(report), progress_(std::move(progress)) {
    setObjectName("ReportPreview");
    SaveAsPdfAction = new QAction("Save as PDF...", this);
    SaveAsPdfAction->setObjectName("SaveAsPdf");
    if (auto* tools = findChild<QToolBar*>()) {
        tools->addSeparator();
        tools->addAction(SaveAsPdfAction);
    }
    connect(SaveAsPdfAction, &QAction::triggered, this, &TQORReportPreview::saveAsPdfRequested);
    connect(this, &QPrintPreviewDialog::paintRequested, this, &TQORReportPreview::PaintPages);
}

void TQORReportPreview::PaintPages(QPrinter* printer) {
    try {
        // Errors are caught here, so the preview dialog stays open.
        report_.Print(*printer, progress_);
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
}
