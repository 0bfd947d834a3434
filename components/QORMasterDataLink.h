#pragma once
// The link by which a detail table follows its master: it resolves the master fields by name and
// tells the detail when the master's record changed (it scrolled, its ring was refilled, or one of
// the master fields changed) and when the master stopped being available (closed, or its data
// source disabled).
#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/QORDataSource.h"

class TQORMasterDataLink : public TDataLink {
public:
    // The master fields, separated by semicolons.
    const std::string& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const std::string& fieldNames);
    // The master's fields named by FieldNames while the link is active, in order; empty otherwise.
    const std::vector<TField*>& Fields() const { return fields_; }

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;
    void LayoutChanged() override;

private:
    // Resolves the field names against the master ("Field '%s' not found" for an unknown name).
    void BindFields();

    std::string fieldNames_;
    std::vector<TField*> fields_;
};
