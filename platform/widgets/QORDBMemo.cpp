#include "platform/widgets/QORDBMemo.h"

#include "platform/dataset/QORField.h"

TQORDBMemo::TQORDBMemo(QWidget* parent)
    : QPlainTextEdit(parent), binding_(
                                  *this, [this](TField* field) { Show(field); },
                                  [this](TField& field) { field.SetText(toPlainText().toStdString()); }) {
    connect(this, &QPlainTextEdit::textChanged, this, &TQORDBMemo::TextChanged);
}

void TQORDBMemo::Show(TField* field) {
    setReadOnly(!binding_.CanModify());
    shown_ = field ? QString::fromStdString(field->Text()) : QString();
    setPlainText(shown_);
}

void TQORDBMemo::TextChanged() {
    const int limit = binding_.MaxLength();
    const QString text = toPlainText();
    if (limit > 0 && text.toUtf8().size() > limit) {
        const QSignalBlocker block(this);
        setPlainText(shown_);
        moveCursor(QTextCursor::End);
        return;
    }
    if (text == shown_ || !binding_.UserChanged()) return;
    shown_ = text;
}

void TQORDBMemo::focusOutEvent(QFocusEvent* event) {
    binding_.Commit();
    QPlainTextEdit::focusOutEvent(event);
}
