/*
 * Holds a report's bands, page layout and date, and hands printing to a TQORReportRun built for
 * each call. SavePdf is Print on a high-resolution PDF printer, with cleanup of the output file.
 */
#include "platform/widgets/QORReport.h"

#include <QFile>
#include <QLocale>
#include <QPageSize>
#include <QPrinter>

#include "platform/widgets/QORReportRun.h"

namespace {

// Half an inch on every side.
constexpr double kMarginMillimetres = 12.7;

} // namespace

TQORReport::TQORReport()
    : pageLayout_(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                  QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres),
                  QPageLayout::Millimeter),
      date_(QDate::currentDate()) {}

TQORReportBand& TQORReport::AddBand(TQORBandKind kind, double height) {
    TQORReportBand& band = bands_.emplace_back();
    band.kind = kind;
    band.height = height;
    return band;
}

QString TQORReport::DateText(QDate date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

TQORReport::TResult TQORReport::Print(QPrinter& printer, const TProgress& progress) const {
    // Not full page, so the painter's origin is the printable area inside the margins, where the
    // report's coordinates start.
    printer.setFullPage(false);
    printer.setPageLayout(pageLayout_);
    TQORReportRun run(*this, printer);
    const TResult result = run.Run(progress);
    // A cancelled or failed run keeps the previous count.
    if (result == TResult::Done) pageCount_ = run.Pages();
    return result;
}

TQORReport::TResult TQORReport::SavePdf(const QString& fileName, const TProgress& progress) const {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    TResult result = TResult::DeviceFailed;
    try {
        result = Print(printer, progress);
    } catch (...) {
        // A run that throws removes the partial file before the exception goes on.
        QFile::remove(fileName);
        throw;
    }
    if (result == TResult::Cancelled) QFile::remove(fileName);
    return result;
}
