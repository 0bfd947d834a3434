#pragma once
// A one-line text box bound to a field of the active record.
#include <QLineEdit>
#include <string>

#include "platform/widgets/QORDBFieldBinding.h"

class TQORTextByteLimit;

class TQORDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TQORDBEdit(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return binding_.DataSource(); }
    void SetDataSource(TDataSource* dataSource) { binding_.SetDataSource(dataSource); }
    const std::string& DataField() const { return binding_.DataField(); }
    void SetDataField(const std::string& name) { binding_.SetDataField(name); }
    TField* Field() const { return binding_.Field(); }
    void SetDataReadOnly(bool readOnly) { binding_.SetReadOnly(readOnly); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Show(TField* field);

    TQORTextByteLimit* limit_;
    TQORDBFieldBinding binding_;
};
