/*
 * Links to a master dataset and resolves the ";"-style field names it is given into that dataset's
 * fields, calling OnMasterChange or OnMasterDisable. The names are bound again when set, when the
 * link becomes active and when the layout changes. A record change passes on only for a bound
 * field or the whole record (null), never in SetKey state.
 */
#include "components/QORMasterDataLink.h"

#include <algorithm>

#include "platform/dataset/QORField.h"

void TQORMasterDataLink::SetFieldNames(const std::string& fieldNames) {
    fieldNames_ = fieldNames;
    BindFields();
    ActiveChanged();
}

void TQORMasterDataLink::BindFields() {
    fields_.clear();
    if (!Active()) return;
    for (const std::string& name : QORSplitFieldNames(fieldNames_))
        fields_.push_back(&DataSet()->FieldByName(name));
}

void TQORMasterDataLink::ActiveChanged() {
    if (!Active()) {
        fields_.clear();
        if (OnMasterDisable) OnMasterDisable();
        return;
    }
    BindFields();
    if (OnMasterChange) OnMasterChange();
}

void TQORMasterDataLink::LayoutChanged() {
    BindFields();
    RecordChanged(nullptr);
}

void TQORMasterDataLink::RecordChanged(TField* field) {
    if (!Active() || DataSource()->State() == TDataSetState::SetKey) return;
    if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
    if (OnMasterChange) OnMasterChange();
}
