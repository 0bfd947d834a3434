#pragma once
// The last index position a cursor navigated to: valid only while the index, the record at that
// position and the record manager's change counter are all the same, so that sequential index
// navigation steps along the leaf chain instead of descending the tree from the root.
#include <cstdint>
#include <memory>

#include "engine/core/QORIndexPath.h"
#include "engine/core/QORRecordID.h"

struct TQORIndexPositionCache {
    std::unique_ptr<TQORIndexPath> Path;
    TQORRecordID RecordID;
    std::int32_t IndexID = -1;
    std::int32_t ChangeCounter = -1;

    bool Matches(std::int32_t indexID, const TQORRecordID& recordID, std::int32_t changeCounter) const {
        return Path && IndexID == indexID && ChangeCounter == changeCounter && RecordID == recordID;
    }
    void Invalidate() {
        IndexID = -1;
        ChangeCounter = -1;
    }
};
