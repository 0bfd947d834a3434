/*
 * Keeps an editable combo box in step with a field. Typing and item choices are reported to the
 * binding as user changes and leaving focus commits. Showing the field applies its byte limit, its
 * read-only state and its text without emitting the box's signals.
 */
#include "platform/widgets/QORDBComboBox.h"

#include <QLineEdit>
#include <stdexcept>
#include <string>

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
    connect(this, &QComboBox::activated, this, &TQORDBComboBox::ItemChosen);
    binding_.Refresh();
}

void TQORDBComboBox::ItemChosen(int index) {
    // An offered item longer than the field holds is refused whole: the line edit would cut it
    // to its maximum length without a word.
    const QString item = itemText(index);
    const int bytes = binding_.MaxLength();
    // Compares UTF-8 bytes: with a limit of 4, "Müller" (7 bytes) is reported as an error and the
    // binding refreshed instead of taking the item.
    if (bytes > 0 && item.toUtf8().size() > bytes) {
        binding_.ShowError(std::length_error("\"" + item.toStdString() + "\" does not fit into " + DataField() +
                                             ", which holds at most " + std::to_string(bytes) + " characters."));
        binding_.Refresh();
        return;
    }
    binding_.UserChanged();
}

void TQORDBComboBox::ShowField(TField* field) {
    const int bytes = binding_.MaxLength();
    limit_->SetLimit(bytes);
    // 32767 is the line edit's own default maximum, used when the field sets no limit.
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
