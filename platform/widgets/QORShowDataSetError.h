#pragma once
// The message box shown wherever a dataset operation started from a window fails: data-aware
// controls and grids catch what the dataset raises and show it here, so that no exception reaches
// Qt's event loop. The error's whole text is shown as plain text.
#include <exception>

class QWidget;

void QORShowDataSetError(QWidget* parent, const std::exception& error);
