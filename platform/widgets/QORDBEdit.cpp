/*
 * Line edit bound through the binding: ShowField fills it and sets its limits, a user edit puts
 * the dataset into edit state, and losing the focus commits through WriteField.
 */
#include "platform/widgets/QORDBEdit.h"

#include "platform/dataset/QORField.h"
#include "platform/widgets/QORTextByteLimit.h"

TQORDBEdit::TQORDBEdit(QWidget* parent) : TQORDBFieldControl(parent), limit_(new TQORTextByteLimit(this)) {
    setValidator(limit_);
    // textEdited fires only for the user's typing, never for the setText in ShowField, so
    // refreshes are not taken for user changes.
    connect(this, &QLineEdit::textEdited, this, [this] { binding_.UserChanged(); });
    binding_.Refresh();
}

void TQORDBEdit::ShowField(TField* field) {
    const int bytes = binding_.MaxLength();
    limit_->SetLimit(bytes);
    setMaxLength(bytes > 0 ? bytes : 32767);
    setReadOnly(!binding_.CanModify());
    setText(field ? QString::fromStdString(field->Text()) : QString());
}

void TQORDBEdit::WriteField(TField& field) {
    field.SetText(text().toStdString());
}

void TQORDBEdit::focusOutEvent(QFocusEvent* event) {
    binding_.Commit();
    QLineEdit::focusOutEvent(event);
}
