#pragma once
// The index definitions of a table. Temporary indexes live in the list but never reach the
// stream: the written count is the count of the others.
#include <string>
#include <vector>

#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDef.h"
#include "engine/core/QORMetaObjectDefs.h"

class TQORIndexDefs : public TQORMetaObjectDefs {
public:
    TQORMetaObjectDef& AddCreated() override { return Add(std::make_unique<TQORIndexDef>()); }
    void SaveToStream(TQORStream& stream) const override;
    virtual TQORIndexDef& Index(std::int32_t index) const { return static_cast<TQORIndexDef&>(Items(index)); }
    virtual void Replace(std::int32_t index, std::unique_ptr<TQORIndexDef> def) {
        TQORMetaObjectDefs::Replace(index, std::move(def));
    }

    // The object ID of the first index whose leading columns match the requested names,
    // directions ("ASC"/"DESC") and case modes ("CASE"/"NO_CASE"), or -1. A temporary index
    // counts only for the session that owns it. Nil lists fail with 10389-10391, lists of
    // different length with 10276/10277.
    std::int32_t FindIndex(const std::vector<std::string>* fieldNames,
                           const std::vector<std::string>* directions,
                           const std::vector<std::string>* caseModes, const TQORFieldDefs& fieldDefs,
                           std::int32_t sessionID) const;
};
