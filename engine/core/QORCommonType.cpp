/*
 * Resolves the meeting type of two base types through a fixed 24-by-24 matrix after range-checking
 * both codes. A date/time preference can override the matrix when a string meets a date/time type.
 * CommonFieldType lifts the rule to field types by mapping both to base types through the
 * catalogue. It then hands back one of the caller's own field types whenever that type already has
 * the resulting base type.
 */
#include "engine/core/QORCommonType.h"

#include "engine/core/QORTypeCatalogue.h"

namespace {

// kMatrix[left - 1][right - 1]; 0 = incompatible.
constexpr TQORBaseDataType kMatrix[24][24] = {
    /*  1 */ {1, 2, 3, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 2, 1, 1, 0, 0},
    /*  2 */ {2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 2, 0, 0},
    /*  3 */ {3, 2, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 3, 4, 3, 3, 0, 0},
    /*  4 */ {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 0, 4, 4, 4, 4, 0, 0},
    /*  5 */ {1, 2, 3, 4, 5, 6, 7, 8, 6, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 5, 22, 0, 0},
    /*  6 */ {1, 2, 3, 4, 6, 6, 7, 8, 6, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 6, 22, 0, 0},
    /*  7 */ {1, 2, 3, 4, 7, 7, 7, 8, 7, 7, 8, 12, 13, 14, 15, 16, 17, 0, 0, 0, 7, 22, 0, 0},
    /*  8 */ {1, 2, 3, 4, 8, 8, 8, 8, 8, 8, 8, 12, 13, 14, 15, 16, 17, 0, 0, 0, 8, 22, 0, 0},
    /*  9 */ {1, 2, 3, 4, 6, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 9, 22, 0, 0},
    /* 10 */ {1, 2, 3, 4, 7, 7, 7, 8, 10, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 10, 22, 0, 0},
    /* 11 */ {1, 2, 3, 4, 8, 8, 8, 8, 11, 11, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0, 11, 22, 0, 0},
    /* 12 */ {1, 2, 3, 4, 12, 12, 12, 12, 12, 12, 12, 12, 13, 14, 15, 16, 17, 0, 0, 0, 12, 22, 0, 0},
    /* 13 */ {1, 2, 3, 4, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 15, 16, 17, 0, 0, 0, 13, 22, 0, 0},
    /* 14 */ {1, 2, 3, 4, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16, 17, 0, 0, 0, 14, 22, 0, 0},
    /* 15 */ {1, 2, 3, 4, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 17, 17, 0, 0, 0, 0, 0, 0, 0},
    /* 16 */ {1, 2, 3, 4, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 16, 17, 0, 0, 0, 0, 0, 0, 0},
    /* 17 */ {1, 2, 3, 4, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 0, 0, 0, 0, 0, 0, 0},
    /* 18 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 19 */ {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0},
    /* 20 */ {2, 2, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0},
    /* 21 */ {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0, 0, 0, 0, 0, 21, 0, 0, 0},
    /* 22 */ {1, 2, 3, 4, 22, 22, 22, 22, 22, 22, 22, 12, 13, 14, 0, 0, 0, 0, 0, 0, 0, 22, 0, 0},
    /* 23 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /* 24 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Codes outside 1..bdtLast are rejected before kMatrix is indexed with code - 1. Code 0 would
// otherwise index row -1.
bool Known(TQORBaseDataType t) {
    return t >= 1 && t <= bdtLast;
}

} // namespace

TQORBaseDataType CommonType(TQORBaseDataType left, TQORBaseDataType right, bool preferDateTime) {
    if (!Known(left) || !Known(right)) return bdtNone;
    // Checked before the matrix, so the preference wins whatever the matrix holds for that pair.
    // Either argument order returns the date/time operand's own type.
    if (preferDateTime) {
        if (QORIsStringType(left) && QORIsDateTimeType(right)) return right;
        if (QORIsDateTimeType(left) && QORIsStringType(right)) return left;
    }
    // Rows are the left type and columns the right type. The matrix is not symmetric, so swapping
    // the arguments can change the result.
    return kMatrix[left - 1][right - 1];
}

TQORFieldDataType CommonFieldType(TQORFieldDataType left, TQORFieldDataType right, bool preferDateTime) {
    const auto leftBase = TQORTypeCatalogue::BaseTypeOf(left);
    const auto rightBase = TQORTypeCatalogue::BaseTypeOf(right);
    const auto common = CommonType(leftBase, rightBase, preferDateTime);
    if (common == bdtNone) return fdtNone;
    // Returning the argument itself keeps its exact field type; the left operand wins when both
    // share the common base type.
    if (leftBase == common) return left;
    if (rightBase == common) return right;
    // Reached only when neither operand already has the common base type. The catalogue then picks
    // the field type for it.
    return TQORTypeCatalogue::FieldTypeOfBase(common);
}
