#pragma once
// The constraint definitions of a table. In the stream every item is preceded by its kind
// (u8); reading creates the class of that kind (30316 "Unknown Constraint Type: '%d'").
#include <string>
#include <vector>

#include "engine/core/QORConstraintDef.h"
#include "engine/core/QORIndexDef.h"
#include "engine/core/QORMetaObjectDefs.h"

class TQORConstraintDefs : public TQORMetaObjectDefs {
public:
    void LoadFromStream(TQORStream& stream) override;
    void SaveToStream(TQORStream& stream) const override;
    TQORConstraintDef& Constraint(std::int32_t index) const {
        return static_cast<TQORConstraintDef&>(Items(index));
    }

    TQORConstraintDefNotNull& AddNotNull(const std::string& name, const std::string& fieldName,
                                         std::int32_t fieldID);
    TQORConstraintDefCheck& AddCheck(const std::string& name, const std::string& fieldName,
                                     std::int32_t fieldID, const TQORVariant& minValue,
                                     const TQORVariant& maxValue);
    TQORConstraintDefPrimary& AddPrimary(const std::string& name, const std::string& indexName,
                                         std::int32_t indexID,
                                         const std::vector<TQORConstraintColumn>& columns);
    TQORConstraintDefUnique& AddUnique(const std::string& name, const std::string& indexName,
                                       std::int32_t indexID,
                                       const std::vector<TQORConstraintColumn>& columns);
    // Appends the constraint that a primary or unique index implies and returns it; nothing for
    // any other index. A primary index gives a PRIMARY constraint named "C_PK", a unique one a
    // UNIQUE constraint named "C_Unique", each followed by "$" and the name of every column (C_PK$id,
    // C_Unique$last$first). The target is the index; field IDs of the columns stay 0 until bound.
    TQORConstraintDefUnique* AddForIndex(const TQORIndexDef& indexDef);

protected:
    // Copies are created with the class of their kind (30035 for any other kind).
    std::unique_ptr<TQORMetaObjectDef> CopyOf(const TQORMetaObjectDef& def) const override;
};
