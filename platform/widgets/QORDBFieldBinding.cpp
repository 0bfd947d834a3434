/*
 * Connects one control to a field through a data link. The link's change notices call Refresh,
 * which fills the control through show_. User edits go through UserChanged into edit state, and
 * Commit or the dataset's update request writes the control's value through write_.
 */
#include "platform/widgets/QORDBFieldBinding.h"

#include <QWidget>

#include "platform/dataset/QORField.h"
#include "platform/widgets/QORShowDataSetError.h"

TQORDBFieldBinding::TQORDBFieldBinding(QWidget& control, std::function<void(TField*)> show,
                                       std::function<void(TField&)> write)
    : control_(control), show_(std::move(show)), write_(std::move(write)) {
    // While UserChanged is calling Edit, these notices are ignored, so the user's text is not
    // overwritten by the field's stored value.
    link_.OnDataChange = [this] {
        if (!changing_) Refresh();
    };
    link_.OnEditingChange = [this] {
        if (!changing_) Refresh();
    };
    link_.OnUpdateData = [this] {
        if (TField* field = link_.Field()) write_(*field);
    };
}

void TQORDBFieldBinding::SetDataSource(TDataSource* dataSource) {
    link_.SetDataSource(dataSource);
    link_.SetFieldName(link_.FieldName()); // binds the field of the new source's dataset
}

void TQORDBFieldBinding::SetDataField(const std::string& name) {
    link_.SetFieldName(name);
}

void TQORDBFieldBinding::SetReadOnly(bool readOnly) {
    link_.SetReadOnly(readOnly);
    Refresh();
}

int TQORDBFieldBinding::MaxLength() const {
    const TField* field = link_.Field();
    if (!field) return 0;
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        return field->Size();
    default:
        return 0;
    }
}

void TQORDBFieldBinding::Refresh() {
    showing_ = true;
    control_.setEnabled(link_.Active() && link_.Field());
    try {
        show_(link_.Active() ? link_.Field() : nullptr);
    } catch (const std::exception& error) {
        show_(nullptr);
        showing_ = false;
        ShowError(error);
        return;
    }
    showing_ = false;
}

bool TQORDBFieldBinding::UserChanged() {
    if (showing_) return false;
    // A change is already pending, so Edit is not called a second time.
    if (link_.Modified()) return true;
    bool editing = false;
    changing_ = true;
    try {
        editing = CanModify() && link_.Edit();
    } catch (const std::exception& error) {
        changing_ = false;
        Refresh();
        ShowError(error);
        return false;
    }
    changing_ = false;
    // The dataset is read-only or refused Edit: showing the field again drops what the user typed.
    if (!editing) {
        Refresh();
        return false;
    }
    link_.SetModified();
    return true;
}

void TQORDBFieldBinding::Commit() {
    if (!link_.Modified()) return;
    try {
        link_.UpdateRecord();
    } catch (const std::exception& error) {
        ShowError(error);
    }
}

void TQORDBFieldBinding::ShowError(const std::exception& error) {
    QORShowDataSetError(&control_, error);
}
