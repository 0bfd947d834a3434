#pragma once
// The detailed report: every detail of an entry in three labelled columns, with the summary in a
// box that grows with its text.
#include "app/PrintReportForm.h"

class TFormPrintRep : public TPrintReportForm {
public:
    TFormPrintRep();

    TQORTable& QORTablePrtRep = Table;
};
