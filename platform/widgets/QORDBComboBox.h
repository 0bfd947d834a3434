#pragma once
// A drop-down box with free text bound to a field of the active record: the items are offered,
// any typed text is accepted and stored as typed.
#include <QComboBox>
#include <string>

#include "platform/widgets/QORDBFieldBinding.h"

class TQORTextByteLimit;

class TQORDBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TQORDBComboBox(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return binding_.DataSource(); }
    void SetDataSource(TDataSource* dataSource) { binding_.SetDataSource(dataSource); }
    const std::string& DataField() const { return binding_.DataField(); }
    void SetDataField(const std::string& name) { binding_.SetDataField(name); }
    TField* Field() const { return binding_.Field(); }
    void SetDataReadOnly(bool readOnly) { binding_.SetReadOnly(readOnly); }

    void showPopup() override;

signals:
    // Just before the list drops down: the owner may refill the items.
    void DroppingDown();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Show(TField* field);

    TQORTextByteLimit* limit_;
    TQORDBFieldBinding binding_;
};
