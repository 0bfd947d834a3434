#pragma once
// A multi-line plain-text box bound to a field (a memo) of the active record.
#include <QPlainTextEdit>

#include "platform/widgets/QORDBFieldControl.h"

class TQORDBMemo : public TQORDBFieldControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit TQORDBMemo(QWidget* parent = nullptr);

protected:
    void ShowField(TField* field) override;
    void WriteField(TField& field) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // A text that a string field cannot hold is refused (the change is undone).
    void TextChanged();

    QString shown_; // the last text within the field's capacity
};
