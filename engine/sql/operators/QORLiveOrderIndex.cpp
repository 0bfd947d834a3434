#include "engine/sql/operators/QORLiveOrderIndex.h"

#include <algorithm>
#include <memory>

#include "engine/core/QORCursor.h"
#include "engine/core/QORIndexDefs.h"
#include "engine/sql/expr/QORExprNodeComparison.h"
#include "engine/sql/expr/QORExpression.h"

namespace {

// How many leading columns of index the conjuncts fix, one after the other.
std::size_t FixedColumns(const TQORCursor& cursor, const std::vector<TQORExprNode*>& conjuncts,
                         const TQORIndexDef& index) {
    std::size_t fixed = 0;
    auto fixes = [&](const TQORExprNode* node) {
        const auto* comparison = dynamic_cast<const TQORExprNodeComparison*>(node);
        return comparison && comparison->FixesIndexColumn(static_cast<int>(fixed), cursor, index);
    };
    while (fixed < index.Columns.size() && std::any_of(conjuncts.begin(), conjuncts.end(), fixes))
        ++fixed;
    return fixed;
}

// Whether the columns of index from first on begin with the order (the same rule as for an index
// that gives the order from its first column).
bool OrderFollows(const TQORCursor& cursor, const TQORIndexDef& index, std::size_t first,
                  const std::vector<std::string>& fieldNames, const std::vector<std::string>& directions,
                  const std::vector<std::string>& caseModes) {
    if (index.Columns.size() - first < fieldNames.size()) return false;
    auto rest = std::make_unique<TQORIndexDef>(index);
    rest->Columns.erase(rest->Columns.begin(), rest->Columns.begin() + static_cast<std::ptrdiff_t>(first));
    TQORIndexDefs alone;
    alone.Add(std::move(rest));
    return alone.FindIndex(&fieldNames, &directions, &caseModes, cursor.FieldDefs, cursor.SessionID()) != -1;
}

} // namespace

const TQORIndexDef* QORFindLiveOrderIndex(const TQORCursor& cursor, const TQORExpression& where,
                                          const std::vector<std::string>& fieldNames,
                                          const std::vector<std::string>& directions,
                                          const std::vector<std::string>& caseModes, bool noFurtherColumns) {
    if (fieldNames.empty()) return nullptr;
    const std::vector<TQORExprNode*> conjuncts = where.Conjuncts();
    const TQORIndexDef* best = nullptr;
    std::size_t bestFixed = 0, bestFurther = 0;
    for (std::int32_t i = 0; i < cursor.IndexDefs.Count(); ++i) {
        const TQORIndexDef& index = cursor.IndexDefs.Index(i);
        if (index.Temporary) continue;
        // Fewer fixed columns may be the ones the order follows ("a = 1 AND b = 2 ORDER BY b").
        for (std::size_t fixed = FixedColumns(cursor, conjuncts, index); fixed > 0; --fixed) {
            if (!OrderFollows(cursor, index, fixed, fieldNames, directions, caseModes)) continue;
            const std::size_t further = index.Columns.size() - fixed - fieldNames.size();
            if ((noFurtherColumns && further > 0) ||
                (best && (fixed < bestFixed || (fixed == bestFixed && further >= bestFurther))))
                break;
            best = &index;
            bestFixed = fixed;
            bestFurther = further;
            break;
        }
    }
    return best;
}
