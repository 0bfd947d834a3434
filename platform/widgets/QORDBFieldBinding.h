#pragma once
// What every single-field data-aware control shares: a field data link to a data source, the
// field's text shown in the control, the control disabled and empty while the dataset is inactive,
// the dataset put into edit state when the user changes the control, and the control's value
// written into the field when the dataset collects pending edits (Post, or the control losing the
// focus). Errors of the dataset calls the control triggers are shown, never thrown into Qt.
#include <exception>
#include <functional>
#include <string>

#include "platform/dataset/QORDataSource.h"

class QWidget;

class TQORDBFieldBinding {
public:
    // show: put the field's value into the control (nullptr: inactive, show nothing);
    // write: store the control's value into the field. The control calls Refresh once it is
    // fully made.
    TQORDBFieldBinding(QWidget& control, std::function<void(TField* field)> show,
                       std::function<void(TField& field)> write);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* dataSource);
    const std::string& DataField() const { return link_.FieldName(); }
    void SetDataField(const std::string& name);
    // The bound field while the dataset is open, else nullptr.
    TField* Field() const { return link_.Field(); }
    // The user may change the field through the control.
    bool CanModify() const { return link_.CanModify(); }
    void SetReadOnly(bool readOnly);
    // Capacity in bytes of a string field, 0 for fields without one.
    int MaxLength() const;

    // The user changed the control: the dataset goes into edit state (through the source's
    // AutoEdit) and the change is kept pending. False when the dataset cannot be edited or the
    // control is only being refreshed; the control then shows the field again.
    bool UserChanged();
    // Writes a pending change now (the control loses the focus).
    void Commit();
    // Shows the field again, dropping a pending change.
    void Refresh();
    // Shows error in a message box over the control.
    void ShowError(const std::exception& error);

private:
    QWidget& control_;
    std::function<void(TField*)> show_;
    std::function<void(TField&)> write_;
    TFieldDataLink link_;
    // The control is being filled from the field, or the dataset is entering edit state for
    // the user's change: the control's own change signals are not user changes then.
    bool showing_ = false;
    bool changing_ = false;
};
