#pragma once
// The index that gives a live result's ORDER BY through the range of its WHERE equalities.
#include <string>
#include <vector>

class TQORCursor;
class TQORExpression;
class TQORIndexDef;

// An index of the cursor's table whose leading columns (one or more) are each fixed by a
// top-level conjunct of where, so that every row the filter accepts lies in one range of equal
// leading values, and whose following columns are the order's fields with their directions
// ("ASC"/"DESC") and case modes ("CASE"/"NO_CASE"): within that range the index gives the order.
// Of several, the one with the most fixed columns, then the fewest columns after the order; with
// noFurtherColumns only one without columns after the order (ties then come in record order).
// Temporary indexes are not considered. nullptr when there is none.
const TQORIndexDef* QORFindLiveOrderIndex(const TQORCursor& cursor, const TQORExpression& where,
                                          const std::vector<std::string>& fieldNames,
                                          const std::vector<std::string>& directions,
                                          const std::vector<std::string>& caseModes, bool noFurtherColumns);
