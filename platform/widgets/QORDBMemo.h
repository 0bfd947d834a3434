#pragma once
// A multi-line plain-text box bound to a field (a memo) of the active record.
#include <QPlainTextEdit>
#include <string>

#include "platform/widgets/QORDBFieldBinding.h"

class TQORDBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TQORDBMemo(QWidget* parent = nullptr);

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
    // A text that a string field cannot hold is refused (the change is undone).
    void TextChanged();

    // Declared before the binding, whose constructor already shows the field.
    QString shown_; // the last text within the field's capacity
    TQORDBFieldBinding binding_;
};
