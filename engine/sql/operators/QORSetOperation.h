#pragma once
// UNION, INTERSECT and EXCEPT (MINUS) of the rows of two query expressions. With CORRESPONDING
// only the columns of the BY list, or the columns of equal names, take part. UNION gives the left
// rows followed by the right rows; INTERSECT and EXCEPT walk both sides ordered on all columns,
// run by run of equal rows (NULL equal to NULL). Without ALL no row repeats.
#include <string>
#include <vector>

#include "engine/sql/operators/QORRowSet.h"

struct TQORQueryExprNode;

// order: ORDER BY of the whole, or nullptr. Adds a line to explain.
TQORRowSet QORCombineRowSets(TQORExecContext& context, const TQORQueryExprNode& node, TQORRowSet left,
                             TQORRowSet right, const std::vector<TQORSortKey>* order, std::string& explain);
