#pragma once
// The searches as the user types: the first record, in the dataset's order, whose field begins
// with the text, ignoring case, becomes current; without one the current record stays. An error
// of the dataset is shown over parent.
#include <QString>
#include <string>

class QWidget;
class TDataSet;

void LocatePrefix(QWidget* parent, TDataSet& dataSet, const std::string& field, const QString& text);
