/*
 * Maps a condition's comparison to a direction: lower bounds -1, upper bounds +1, others 0.
 */
#include "engine/core/QORIndex.h"

int TQORIndex::ConditionDirection(const TQORScanSearchCondition& condition) {
    switch (condition.Operation()) {
    case kopGreater:
    case kopGreaterEqual:
        return -1;
    case kopLess:
    case kopLessEqual:
        return 1;
    default:
        return 0;
    }
}
