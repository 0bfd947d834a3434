#pragma once
// What a banded report is made of. A band is a horizontal strip of the page with a fixed height
// that holds elements placed in its own coordinates. All sizes are report pixels: 96 to the inch,
// measured from the top left corner of the page's printable area (inside the margins).
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

enum class TQORReportElementKind {
    Label,      // fixed text
    DataField,  // the text of a field of the current record, clipped to its box
    Memo,       // a field's text wrapped to its box's width; the box grows downwards with the text
    SystemDate, // text followed by the report's date
    PageNumber, // text followed by the page number
    Image,      // a picture scaled into its box, keeping its proportions
};

struct TQORReportElement {
    TQORReportElementKind kind = TQORReportElementKind::Label;
    QRectF box;
    // Label text, or the text printed before the date or page number.
    QString text;
    // The field of DataField and Memo, matched without regard to case.
    std::string fieldName;
    QString fontFamily = "Arial";
    double pointSize = 8;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    QImage image;
    // A disabled element takes its place but prints nothing.
    bool enabled = true;
};

enum class TQORBandKind {
    PageHeader,   // at the top of every page
    Title,        // once, below the first page's header
    ColumnHeader, // below the header (and title) of every page
    Detail,       // once for every record of the dataset
    Summary,      // once, after the last detail
};

struct TQORReportBand {
    TQORBandKind kind = TQORBandKind::Detail;
    double height = 0;
    bool lineAbove = false;
    bool lineBelow = false;
    std::vector<TQORReportElement> elements;

    TQORReportElement& Add(TQORReportElementKind kind, QRectF box, QString text = {}) {
        TQORReportElement& element = elements.emplace_back();
        element.kind = kind;
        element.box = box;
        element.text = std::move(text);
        return element;
    }
};
