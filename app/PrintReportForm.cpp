/*
 * Gives each report form its table and report. The constructor points the named table at Details
 * and attaches it to the report. OpenTable and ApplyFilter prepare the table before printing, the
 * two Add methods build the bands both reports share, and the destructor closes the table.
 */
#include "app/PrintReportForm.h"

#include "app/MarqueeLogo.h"

namespace {

constexpr const char* kReportTitle = "Marquee Library";

} // namespace

TPrintReportForm::TPrintReportForm(const char* tableName) {
    Table.SetName(tableName);
    Table.SetDatabaseName("videos");
    Table.SetTableName("Details");
    Table.SetExclusive(false);
    // The filter's quoted values are exact: a title ending in "*" names only itself.
    TFilterOptions options;
    options.NoPartialCompare = true;
    Table.SetFilterOptions(options);
    Report.SetDataSet(&Table);
}

TPrintReportForm::~TPrintReportForm() {
    Table.Close();
}

void TPrintReportForm::OpenTable() {
    if (!Table.Active()) Table.Open();
}

void TPrintReportForm::ApplyFilter(const std::optional<std::string>& filter) {
    // Switching off first means that no filter leaves the table unfiltered, and that new text is
    // set while filtering is off before being switched on.
    Table.SetFiltered(false);
    if (!filter) return;
    Table.SetFilterText(*filter);
    Table.SetFiltered(true);
}

void TPrintReportForm::AddPageHeader(bool dated) {
    TQORReportBand& header = Report.AddBand(TQORBandKind::PageHeader, 40);
    header.lineBelow = true;
    header.Add(TQORReportElementKind::Label, {0, 14, 200, 17}, kReportTitle);
    TQORReportElement& date = header.Add(TQORReportElementKind::SystemDate, {420, 14, 300, 17}, "Printed: ");
    date.alignment = Qt::AlignRight;
    // The date element is always added; dated only decides whether it prints.
    date.enabled = dated;
}

void TPrintReportForm::AddTitle(const TTitle& title) {
    // The image box starts 34 pixels down and takes the band's height less 38: 38 pixels for the
    // detailed report's 76-pixel band.
    TQORReportBand& band = Report.AddBand(TQORBandKind::Title, title.bandHeight);
    TQORReportElement& text = band.Add(TQORReportElementKind::Label, {title.left, 6, 240, 26}, kReportTitle);
    text.fontFamily = title.fontFamily;
    text.pointSize = 12;
    text.bold = title.bold;
    // Centred below the title text (about 190 pixels wide at this size).
    band.Add(TQORReportElementKind::Image, {title.left, 34, 190, title.bandHeight - 38}).image =
        MarqueeLogo();
}
