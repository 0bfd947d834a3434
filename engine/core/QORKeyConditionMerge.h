#pragma once
// How two key conditions on the same index combine. r is the comparison of the kept condition's
// key with the new one's over the smaller of their field counts, in index order (r < 0: the kept
// key comes first).
#include <cstdint>

#include "engine/core/QORScanSearchCondition.h"

enum class TQORMergeOutcome {
    KeepKept,      // K
    TakeNew,       // N
    TakeFewer,     // F: the one covering fewer fields (the kept one on a tie)
    TakeMore,      // M: the one covering more fields (the kept one on a tie)
    TakeMoreEqual, // "=": M turned into an equality
    KeepBoth,      // B
    Empty          // E: no record can pass
};

// An "=" and a "<" or ">" are compatible only when the "=" covers at least as many fields.
bool QORKeyConditionsCompatible(TQORKeyOperation kept, std::int32_t keptFields, TQORKeyOperation added,
                                std::int32_t addedFields);

TQORMergeOutcome QORMergeKeyConditions(TQORKeyOperation kept, TQORKeyOperation added, int r,
                                       std::int32_t keptFields, std::int32_t addedFields);
