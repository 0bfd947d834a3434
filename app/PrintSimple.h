#pragma once
// The simple report: one line per entry with its title, category, run time, rating and director,
// under column headings on every page.
#include "app/PrintReportForm.h"

class TFormPrintSimple : public TPrintReportForm {
public:
    TFormPrintSimple();

    TQORTable& QORTablePrtSimple = Table;
};
