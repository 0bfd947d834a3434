/*
 * Plain-text editor bound like the line edit, but it keeps the field's byte capacity itself:
 * shown_ holds the last accepted text, which is put back when an edit goes over the limit.
 */
#include "platform/widgets/QORDBMemo.h"

#include "platform/dataset/QORField.h"

TQORDBMemo::TQORDBMemo(QWidget* parent) : TQORDBFieldControl(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, &TQORDBMemo::TextChanged);
    binding_.Refresh();
}

void TQORDBMemo::ShowField(TField* field) {
    setReadOnly(!binding_.CanModify());
    shown_ = field ? QString::fromStdString(field->Text()) : QString();
    setPlainText(shown_);
}

void TQORDBMemo::WriteField(TField& field) {
    field.SetText(toPlainText().toStdString());
}

void TQORDBMemo::TextChanged() {
    const int limit = binding_.MaxLength();
    const QString text = toPlainText();
    // The limit is counted in UTF-8 bytes: with a limit of 10, six 'é' (12 bytes) are rejected.
    // The signal blocker keeps the restore from re-entering this method.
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
