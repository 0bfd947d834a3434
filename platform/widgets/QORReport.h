#pragma once
// A banded report over a dataset: a page header on every page, a title band on the first page, a
// column header below them, one detail band for every record in the dataset's order and a summary
// after the last one. Pages break between bands; a band with a growing memo that does not fit on a
// fresh page breaks between the memo's lines. The report prints even when the dataset is empty.
//
// A run walks the dataset from its first record, calling the progress function after every
// record with the records printed so far and the dataset's record count; answering false cancels
// the run.
#include <QDate>
#include <QPageLayout>
#include <QString>
#include <deque>
#include <functional>

#include "platform/widgets/QORReportBand.h"

class QPrinter;
class TDataSet;

class TQORReport {
public:
    enum class TResult { Done, Cancelled, DeviceFailed };
    using TProgress = std::function<bool(int printed, int total)>;

    // US Letter, portrait, margins of 12.7 mm, today's date.
    TQORReport();

    void SetDataSet(TDataSet* dataSet) { dataSet_ = dataSet; }
    TDataSet* DataSet() const { return dataSet_; }
    // The band stays where it is while more bands are added.
    TQORReportBand& AddBand(TQORBandKind kind, double height);
    const std::deque<TQORReportBand>& Bands() const { return bands_; }
    const QPageLayout& PageLayout() const { return pageLayout_; }
    void SetPageLayout(const QPageLayout& layout) { pageLayout_ = layout; }
    // The date that SystemDate elements print.
    QDate Date() const { return date_; }
    void SetDate(QDate date) { date_ = date; }
    // The date as SystemDate elements print it: the locale's short form.
    static QString DateText(QDate date);

    // Gives the printer the report's page layout and prints every page on it.
    TResult Print(QPrinter& printer, const TProgress& progress = {}) const;
    // The same pages as a PDF file; a cancelled run leaves no file behind.
    TResult SavePdf(const QString& fileName, const TProgress& progress = {}) const;
    // Pages of the last run that was not cancelled.
    int PageCount() const { return pageCount_; }

private:
    TDataSet* dataSet_ = nullptr;
    std::deque<TQORReportBand> bands_;
    QPageLayout pageLayout_;
    QDate date_;
    mutable int pageCount_ = 0;
};
