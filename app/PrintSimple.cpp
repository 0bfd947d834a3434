/*
 * Builds the simple report from a column table. Each entry gives a bold heading in the
 * column-header band, which has lines above and below, and a Times New Roman data field in the
 * 34-pixel detail band.
 */
#include "app/PrintSimple.h"

namespace {

struct TColumn {
    const char* heading;
    double headingLeft;
    const char* field;
    double fieldLeft;
    double fieldWidth;
};

// Headings and fields start at their positions (the headings are sized to their text).
constexpr TColumn kColumns[] = {
    {"Title", 17, "TITLE", 16, 260},         {"Category:", 280, "CATEGORY", 281, 150},
    {"Runtime", 434, "Runtime", 435, 80},    {"Rated", 516, "Rated", 519, 64},
    {"Director", 590, "DIRECTOR", 589, 131},
};

} // namespace

TFormPrintSimple::TFormPrintSimple() : TPrintReportForm("QORTablePrtSimple") {
    // Unlike the detailed report, this header prints the date.
    AddPageHeader(true);
    AddTitle({77, 252, "Arial Black", false});
    TQORReportBand& headings = Report.AddBand(TQORBandKind::ColumnHeader, 22);
    headings.lineAbove = true;
    headings.lineBelow = true;
    TQORReportBand& detail = Report.AddBand(TQORBandKind::Detail, 34);
    for (const TColumn& column : kColumns) {
        // Each heading box takes its field's width; the heading sits 3 pixels down in its band,
        // and the field 8 pixels down in its row.
        TQORReportElement& heading = headings.Add(
            TQORReportElementKind::Label, {column.headingLeft, 3, column.fieldWidth, 17}, column.heading);
        heading.bold = true;
        TQORReportElement& field =
            detail.Add(TQORReportElementKind::DataField, {column.fieldLeft, 8, column.fieldWidth, 17});
        field.fieldName = column.field;
        field.fontFamily = "Times New Roman";
    }
}
