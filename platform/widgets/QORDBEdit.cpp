#include "platform/widgets/QORDBEdit.h"

#include "platform/dataset/QORField.h"
#include "platform/widgets/QORTextByteLimit.h"

TQORDBEdit::TQORDBEdit(QWidget* parent)
    : QLineEdit(parent), limit_(new TQORTextByteLimit(this)),
      binding_(
          *this, [this](TField* field) { Show(field); },
          [this](TField& field) { field.SetText(text().toStdString()); }) {
    setValidator(limit_);
    connect(this, &QLineEdit::textEdited, this, [this] { binding_.UserChanged(); });
}

void TQORDBEdit::Show(TField* field) {
    const int bytes = binding_.MaxLength();
    limit_->SetLimit(bytes);
    setMaxLength(bytes > 0 ? bytes : 32767);
    setReadOnly(!binding_.CanModify());
    setText(field ? QString::fromStdString(field->Text()) : QString());
}

void TQORDBEdit::focusOutEvent(QFocusEvent* event) {
    binding_.Commit();
    QLineEdit::focusOutEvent(event);
}
