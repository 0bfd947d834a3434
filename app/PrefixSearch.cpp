/*
 * Runs the quick search by handing the typed text to the dataset's Locate as a partial,
 * case-insensitive key, and shows any exception the dataset throws instead of letting it escape.
 */
#include "app/PrefixSearch.h"

#include "platform/dataset/QORDataSet.h"
#include "platform/widgets/QORShowDataSetError.h"

void LocatePrefix(QWidget* parent, TDataSet& dataSet, const std::string& field, const QString& text) {
    // A closed dataset has no records to move through, so typing does nothing then.
    if (!dataSet.Active()) return;
    try {
        TLocateOptions options;
        options.CaseInsensitive = true;
        options.PartialKey = true;
        dataSet.Locate(field, TVariant(text.toStdString()), options);
    } catch (const std::exception& error) {
        QORShowDataSetError(parent, error);
    }
}
