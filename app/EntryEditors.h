#pragma once
// Small builders shared by the windows: data-aware editors bound to one column of the entry, and
// labels.
#include <QLabel>
#include <QString>
#include <QStringList>

class TDataSource;
class TQORDBCheckBox;
class TQORDBComboBox;
class TQORDBEdit;
class TQORDBRadioGroup;

TQORDBEdit* EntryEdit(TDataSource& entry, const char* column, const char* name = nullptr);
// A drop-down box that offers items and takes any typed text.
TQORDBComboBox* EntryCombo(TDataSource& entry, const char* column, const QStringList& items);
// Check boxes on string columns write "True" and "False".
TQORDBCheckBox* EntryCheckBox(TDataSource& entry, const char* column, const QString& caption);
// A choice group writes the caption of the chosen item.
TQORDBRadioGroup* EntryChoices(TDataSource& entry, const char* column, const QString& caption,
                               const QStringList& items, int columns = 1);
// A label that shows its text as text, never as markup.
QLabel* PlainLabel(const QString& text);
// The same in a bold font, for headings and captions.
QLabel* BoldLabel(const QString& text);
