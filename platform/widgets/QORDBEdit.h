#pragma once
// A one-line text box bound to a field of the active record.
#include <QLineEdit>

#include "platform/widgets/QORDBFieldControl.h"

class TQORTextByteLimit;

class TQORDBEdit : public TQORDBFieldControl<QLineEdit> {
    Q_OBJECT
public:
    explicit TQORDBEdit(QWidget* parent = nullptr);

protected:
    void ShowField(TField* field) override;
    void WriteField(TField& field) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TQORTextByteLimit* limit_;
};
