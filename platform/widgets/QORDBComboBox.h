#pragma once
// A drop-down box with free text bound to a field of the active record: the items are offered,
// any typed text is accepted and stored as typed.
#include <QComboBox>

#include "platform/widgets/QORDBFieldControl.h"

class TQORTextByteLimit;

class TQORDBComboBox : public TQORDBFieldControl<QComboBox> {
    Q_OBJECT
public:
    explicit TQORDBComboBox(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    // Just before the list drops down: the owner may refill the items.
    void DroppingDown();

protected:
    void ShowField(TField* field) override;
    void WriteField(TField& field) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ItemChosen(int index);

    TQORTextByteLimit* limit_;
};
