/*
 * Keeps one radio button per caption in a QButtonGroup whose button ids are the caption indices,
 * so checkedId, Button and items_ all share one index. ShowField checks the button whose caption
 * matches the field's text, and WriteField writes the checked caption back. A click goes through
 * Choose, which commits through binding_.
 */
#include "platform/widgets/QORDBRadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include "platform/dataset/QORField.h"
#include "platform/os/QORCaseMapping.h"

TQORDBRadioGroup::TQORDBRadioGroup(QWidget* parent)
    : TQORDBFieldControl(parent), group_(new QButtonGroup(this)), layout_(new QGridLayout(this)) {
    connect(group_, &QButtonGroup::idClicked, this, &TQORDBRadioGroup::Choose);
    binding_.Refresh();
}

void TQORDBRadioGroup::SetItems(const QStringList& items, int columns) {
    for (QAbstractButton* button : group_->buttons())
        delete button;
    items_ = items;
    // Ceiling of items over columns, with columns below one taken as one: 5 items in 2 columns
    // gives (5+1)/2 = 3 rows, so items 0-2 fill column 0 and items 3-4 fill column 1.
    const int perColumn = (items.size() + std::max(1, columns) - 1) / std::max(1, columns);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        layout_->addWidget(button, i % std::max(1, perColumn), i / std::max(1, perColumn));
    }
    // Re-shows the field so the check follows the new captions.
    binding_.Refresh();
}

QRadioButton* TQORDBRadioGroup::Button(int index) const {
    return static_cast<QRadioButton*>(group_->button(index));
}

int TQORDBRadioGroup::ItemIndex() const {
    return group_->checkedId();
}

void TQORDBRadioGroup::WriteField(TField& field) {
    // With no item checked, the field is left unchanged.
    if (const int index = ItemIndex(); index >= 0) field.SetText(items_[index].toStdString());
}

void TQORDBRadioGroup::ShowField(TField* field) {
    int index = -1;
    if (field) {
        const std::string value = field->Text();
        // When captions differ only in case, the first matching one wins.
        for (int i = 0; i < items_.size() && index < 0; ++i)
            if (TQORCaseMapping::SameText(items_[i].toStdString(), value)) index = i;
    }
    // An exclusive group cannot uncheck its last checked button.
    group_->setExclusive(false);
    for (QAbstractButton* button : group_->buttons())
        button->setChecked(group_->id(button) == index);
    group_->setExclusive(true);
}

void TQORDBRadioGroup::Choose(int index) {
    if (!binding_.UserChanged()) return;
    binding_.Commit();
    emit ItemChosen(index);
}
