/*
 * Builds the data-aware editors and labels that the pages share. Each builder creates a widget and
 * names it from its kind and column, so it can be found by object name. It then binds the widget
 * to the given source and column and returns it without a parent, for the caller's layout to
 * adopt.
 */
#include "app/EntryEditors.h"

#include "platform/widgets/QORDBCheckBox.h"
#include "platform/widgets/QORDBComboBox.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORDBRadioGroup.h"

TQORDBEdit* EntryEdit(TDataSource& entry, const char* column, const char* name) {
    auto* edit = new TQORDBEdit;
    // An explicit name wins. Otherwise the column is appended to the prefix, so "Year" gives
    // "dbEditYear".
    edit->setObjectName(name ? name : QString("dbEdit") + column);
    edit->SetDataSource(&entry);
    edit->SetDataField(column);
    return edit;
}

TQORDBComboBox* EntryCombo(TDataSource& entry, const char* column, const QStringList& items) {
    auto* combo = new TQORDBComboBox;
    combo->setObjectName(QString("dbCombo") + column);
    combo->addItems(items);
    combo->SetDataSource(&entry);
    combo->SetDataField(column);
    return combo;
}

TQORDBCheckBox* EntryCheckBox(TDataSource& entry, const char* column, const QString& caption) {
    auto* box = new TQORDBCheckBox;
    box->setObjectName(QString("dbCheck") + column);
    box->setText(caption);
    box->SetDataSource(&entry);
    box->SetDataField(column);
    return box;
}

TQORDBRadioGroup* EntryChoices(TDataSource& entry, const char* column, const QString& caption,
                               const QStringList& items, int columns) {
    auto* group = new TQORDBRadioGroup;
    group->setObjectName(QString("dbChoice") + column);
    group->setTitle(caption);
    group->SetItems(items, columns);
    group->SetDataSource(&entry);
    group->SetDataField(column);
    return group;
}

QLabel* PlainLabel(const QString& text) {
    auto* label = new QLabel(text);
    // Plain text format keeps a caption such as "<b>" from being read as rich text, so it shows
    // exactly as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* BoldLabel(const QString& text) {
    // Building on PlainLabel means bold labels never render markup either.
    QLabel* label = PlainLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}
