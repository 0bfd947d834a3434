#include "platform/widgets/QORDBCheckBox.h"

#include "platform/dataset/QORField.h"
#include "platform/os/QORCaseMapping.h"

TQORDBCheckBox::TQORDBCheckBox(QWidget* parent)
    : QCheckBox(parent),
      binding_(
          *this, [this](TField* field) { Show(field); }, [this](TField& field) { Write(field); }) {
    connect(this, &QCheckBox::clicked, this, [this] {
        if (binding_.UserChanged()) binding_.Commit();
    });
}

void TQORDBCheckBox::SetValueChecked(const std::string& value) {
    valueChecked_ = value;
    binding_.Refresh();
}

void TQORDBCheckBox::SetValueUnchecked(const std::string& value) {
    valueUnchecked_ = value;
    binding_.Refresh();
}

void TQORDBCheckBox::Show(TField* field) {
    bool checked = false;
    if (field && !field->IsNull())
        checked = field->DataType() == ftBoolean ? field->AsBoolean()
                                                 : TQORCaseMapping::SameText(field->Text(), valueChecked_);
    setChecked(checked);
}

void TQORDBCheckBox::Write(TField& field) {
    if (field.DataType() == ftBoolean)
        field.SetAsBoolean(isChecked());
    else
        field.SetText(isChecked() ? valueChecked_ : valueUnchecked_);
}
