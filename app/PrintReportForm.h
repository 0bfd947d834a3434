#pragma once
// What the two report forms share: their own table component on Details of database "videos"
// (shared, not exclusive), the report that walks it, and the page header and title bands both
// reports print. The selection to print is a filter on the table.
#include <optional>
#include <string>

#include "components/QORTable.h"
#include "platform/widgets/QORReport.h"

class TPrintReportForm {
public:
    virtual ~TPrintReportForm();

    TQORTable Table;
    TQORReport Report;

    // Opens the table unless it is open; an error is the table's own.
    void OpenTable();
    // Turns the filter off, then on with the text given, if any.
    void ApplyFilter(const std::optional<std::string>& filter);

protected:
    explicit TPrintReportForm(const char* tableName);

    struct TTitle {
        double bandHeight;
        double left;
        const char* fontFamily;
        bool bold;
    };
    // "Marquee Library" at the left of a 40 pixel header with a line below; the printing date at
    // the right, printed only when dated.
    void AddPageHeader(bool dated);
    // "Marquee Library" in 12 point type with the logo centred below it.
    void AddTitle(const TTitle& title);
};
