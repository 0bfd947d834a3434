#pragma once
// The base of the single-field data-aware controls: a Qt control (Widget) with a field binding
// and the data properties every such control offers. A control shows the field in ShowField
// (nullptr: the dataset is inactive) and stores its value in WriteField; it calls
// binding_.Refresh() at the end of its constructor.
#include <string>

#include "platform/widgets/QORDBFieldBinding.h"

template <typename Widget> class TQORDBFieldControl : public Widget {
public:
    explicit TQORDBFieldControl(QWidget* parent)
        : Widget(parent), binding_(
                              *this, [this](TField* field) { ShowField(field); },
                              [this](TField& field) { WriteField(field); }) {}

    TDataSource* DataSource() const { return binding_.DataSource(); }
    void SetDataSource(TDataSource* dataSource) { binding_.SetDataSource(dataSource); }
    const std::string& DataField() const { return binding_.DataField(); }
    void SetDataField(const std::string& name) { binding_.SetDataField(name); }
    TField* Field() const { return binding_.Field(); }
    // The control only shows the field, even when the dataset could change it.
    void SetDataReadOnly(bool readOnly) { binding_.SetReadOnly(readOnly); }

protected:
    virtual void ShowField(TField* field) = 0;
    virtual void WriteField(TField& field) = 0;

    TQORDBFieldBinding binding_;
};
