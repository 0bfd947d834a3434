#pragma once
// A check box bound to a field of the active record. A Boolean field takes its value; any other
// field holds ValueChecked or ValueUnchecked as text (compared without regard to case when shown;
// a text that is neither shows the box unchecked). A click writes the field at once.
#include <QCheckBox>

#include "platform/widgets/QORDBFieldControl.h"

class TQORDBCheckBox : public TQORDBFieldControl<QCheckBox> {
    Q_OBJECT
public:
    explicit TQORDBCheckBox(QWidget* parent = nullptr);

    const std::string& ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const std::string& value);
    const std::string& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const std::string& value);

protected:
    void ShowField(TField* field) override;
    void WriteField(TField& field) override;

private:
    std::string valueChecked_ = "True";
    std::string valueUnchecked_ = "False";
};
