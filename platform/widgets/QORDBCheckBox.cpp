/*
 * Maps a field to the box's checked state and back through the binding. A click reports the change
 * to the binding and commits it at once, and each setter calls Refresh.
 */
#include "platform/widgets/QORDBCheckBox.h"

#include "platform/dataset/QORField.h"
#include "platform/os/QORCaseMapping.h"

TQORDBCheckBox::TQORDBCheckBox(QWidget* parent) : TQORDBFieldControl(parent) {
    connect(this, &QCheckBox::clicked, this, [this] {
        if (binding_.UserChanged()) binding_.Commit();
    });
    binding_.Refresh();
}

void TQORDBCheckBox::SetValueChecked(const std::string& value) {
    valueChecked_ = value;
    binding_.Refresh();
}

void TQORDBCheckBox::SetValueUnchecked(const std::string& value) {
    valueUnchecked_ = value;
    binding_.Refresh();
}

void TQORDBCheckBox::ShowField(TField* field) {
    bool checked = false;
    if (field && !field->IsNull())
        checked = field->DataType() == ftBoolean ? field->AsBoolean()
                                                 : TQORCaseMapping::SameText(field->Text(), valueChecked_);
    setChecked(checked);
}

void TQORDBCheckBox::WriteField(TField& field) {
    if (field.DataType() == ftBoolean)
        field.SetAsBoolean(isChecked());
    else
        field.SetText(isChecked() ? valueChecked_ : valueUnchecked_);
}
