#include "platform/widgets/QORDBComboBox.h"

#include <QLineEdit>

#include "platform/dataset/QORField.h"
#include "platform/widgets/QORTextByteLimit.h"

namespace {

QComboBox& MakeEditable(QComboBox& box) {
    box.setEditable(true);
    // Typed text is the field's value, not a new item.
    box.setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

TQORDBComboBox::TQORDBComboBox(QWidget* parent)
    : TQORDBFieldControl(parent), limit_(new TQORTextByteLimit(&MakeEditable(*this))) {
    lineEdit()->setValidator(limit_);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { binding_.UserChanged(); });
    connect(this, &QComboBox::activated, this, [this] { binding_.UserChanged(); });
    binding_.Refresh();
}

void TQORDBComboBox::ShowField(TField* field) {
    const int bytes = binding_.MaxLength();
    limit_->SetLimit(bytes);
    lineEdit()->setMaxLength(bytes > 0 ? bytes : 32767);
    lineEdit()->setReadOnly(!binding_.CanModify());
    const QSignalBlocker block(this);
    setEditText(field ? QString::fromStdString(field->Text()) : QString());
}

void TQORDBComboBox::WriteField(TField& field) {
    field.SetText(currentText().toStdString());
}

void TQORDBComboBox::showPopup() {
    emit DroppingDown();
    QComboBox::showPopup();
}

void TQORDBComboBox::focusOutEvent(QFocusEvent* event) {
    binding_.Commit();
    QComboBox::focusOutEvent(event);
}
