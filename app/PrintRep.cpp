/*
 * Lays out the detailed report's detail band from a table of three columns. Each item becomes a
 * bold, right-aligned label ending at its column's labelRight and a data field starting just right
 * of it, one row every 24 pixels from the column's top. The summary gets its own label and a memo
 * field bound to SUMMARY.
 */
#include "app/PrintRep.h"

namespace {

// Label boxes end at labelRight and are 110 wide, so in the first column a label spans 5 to 115
// and its field spans 119 to 244.
constexpr double kRowHeight = 24;
constexpr double kTextHeight = 17;
constexpr double kLabelWidth = 110;
constexpr double kFieldGap = 4;

struct TDetail {
    const char* label;
    const char* field;
};

struct TColumn {
    double labelRight;
    double fieldWidth;
    double top;
    std::initializer_list<TDetail> details;
};

const TColumn kColumns[] = {
    {115,
     125,
     6,
     {{"Title:", "TITLE"},
      {"Category:", "CATEGORY"},
      {"Director:", "DIRECTOR"},
      {"Producer(s):", "PRODUCER"},
      {"Year:", "YEAR"},
      {"Custom1:", "USER1"},
      {"Custom2:", "USER2"}}},
    {366,
     130,
     6,
     {{"RunTime:", "RUNTIME"},
      {"Media:", "FORMAT"},
      {"Multi-Set?:", "Multiset"},
      {"Media Pieces:", "TAPES"},
      {"Custom3:", "USER3"},
      {"Custom4:", "USER4"}}},
    // Below the summary box, which pushes them down as it grows.
    {589, 127, 96, {{"Rated:", "RATED"}, {"Personal Rating:", "RATING"}, {"Price:", "PRICE"}, {"ID:", "ID"}}},
};

// Its bottom edge is at 91, just above the third column's first row at 96.
constexpr QRectF kSummaryBox(506, 24, 214, 67);

} // namespace

TFormPrintRep::TFormPrintRep() : TPrintReportForm("QORTablePrtRep") {
    AddPageHeader(false);
    AddTitle({76, 251, "Verdana", true});
    // 203 pixels high, room for the first column's seven rows, whose last ends at 6 + 6 × 24 + 17
    // = 167.
    TQORReportBand& detail = Report.AddBand(TQORBandKind::Detail, 203);
    const auto addLabel = [&detail](QRectF box, const char* text, Qt::Alignment alignment) {
        TQORReportElement& label = detail.Add(TQORReportElementKind::Label, box, text);
        label.bold = true;
        label.alignment = alignment;
    };
    for (const TColumn& column : kColumns) {
        double top = column.top;
        for (const TDetail& item : column.details) {
            addLabel({column.labelRight - kLabelWidth, top, kLabelWidth, kTextHeight}, item.label,
                     Qt::AlignRight);
            detail
                .Add(TQORReportElementKind::DataField,
                     {column.labelRight + kFieldGap, top, column.fieldWidth, kTextHeight})
                .fieldName = item.field;
            top += kRowHeight;
        }
    }
    // The summary label sits 18 pixels above the box, at 6, level with the first row of the other
    // columns.
    addLabel({kSummaryBox.left(), kSummaryBox.top() - 18, kLabelWidth, kTextHeight},
             "Summary:", Qt::AlignLeft);
    detail.Add(TQORReportElementKind::Memo, kSummaryBox).fieldName = "SUMMARY";
}
