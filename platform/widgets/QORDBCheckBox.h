#pragma once
// A check box bound to a field of the active record. A Boolean field takes its value; any other
// field holds ValueChecked or ValueUnchecked as text (compared without regard to case when shown;
// a text that is neither shows the box unchecked). A click writes the field at once.
#include <QCheckBox>
#include <string>

#include "platform/widgets/QORDBFieldBinding.h"

class TQORDBCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TQORDBCheckBox(QWidget* parent = nullptr);

    TDataSource* DataSource() const { return binding_.DataSource(); }
    void SetDataSource(TDataSource* dataSource) { binding_.SetDataSource(dataSource); }
    const std::string& DataField() const { return binding_.DataField(); }
    void SetDataField(const std::string& name) { binding_.SetDataField(name); }
    TField* Field() const { return binding_.Field(); }
    void SetDataReadOnly(bool readOnly) { binding_.SetReadOnly(readOnly); }

    const std::string& ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const std::string& value);
    const std::string& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const std::string& value);

private:
    void Show(TField* field);
    void Write(TField& field);

    std::string valueChecked_ = "True";
    std::string valueUnchecked_ = "False";
    TQORDBFieldBinding binding_;
};
