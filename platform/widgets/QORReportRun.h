#pragma once
// One run of a report on a printer: lays out each band for the current record (wrapping memos and
// moving what lies below a memo down by its growth), breaks pages and paints. The painter works in
// report pixels (96 to the inch) from the top left of the printable area, scaled to the printer's
// resolution; fonts are sized so that their points keep their size under that scale.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <vector>

#include "platform/widgets/QORReport.h"

class QPrinter;

class TQORReportRun {
public:
    TQORReportRun(const TQORReport& report, QPrinter& printer);

    // Prints every page; the painter ends before the call returns.
    TQORReport::TResult Run(const TQORReport::TProgress& progress);
    int Pages() const { return page_; }

private:
    // One thing to paint, in band coordinates: a line of text, a picture or a rule.
    struct TItem {
        QRectF box;
        QString text;
        QFont font;
        Qt::Alignment alignment;
        QImage image;
        bool rule = false;
    };
    struct TLaidBand {
        double height = 0;
        std::vector<TItem> items;
    };

    TLaidBand Lay(const TQORReportBand& band) const;
    QFont Font(const TQORReportElement& element) const;
    QString Text(const TQORReportElement& element) const;
    std::vector<QString> WrapLines(const QString& text, const QFont& font, double width) const;
    // Places the bands of a kind at the current position, on a new page when they do not fit.
    void PlaceAll(TQORBandKind kind);
    void Place(const TLaidBand& band);
    void StartPage();
    void Paint(const TItem& item, double top);

    const TQORReport& report_;
    QPrinter& printer_;
    QPainter painter_;
    double scale_ = 1;
    double pageHeight_ = 0;
    double width_ = 0;
    double y_ = 0;
    // Where details start on the current page, below its headers.
    double bodyTop_ = 0;
    int page_ = 0;
};
