#pragma once
// The component layer's index definitions: what the framework's index definitions say, plus the
// indexed size of every column and whether the index is a temporary one.
//
// Fields, DescFields, CaseInsFields and MaxIndexedSizes are lists separated by ";"; a "," is
// accepted wherever a ";" is, and the items are trimmed of surrounding blanks
// (QORSplitAdvIndexList).
#include <string>
#include <string_view>
#include <vector>

#include "components/QOROwningList.h"
#include "platform/dataset/QORIndexDefs.h"

class TQORAdvIndexDef {
public:
    void Assign(const TQORAdvIndexDef& source) { *this = source; }

    std::string Name;
    // The column names in key order.
    std::string Fields;
    // The columns that sort descending, and those compared without regard to case.
    std::string DescFields;
    std::string CaseInsFields;
    // ixPrimary, ixUnique, ixDescending (every column descending), ixCaseInsensitive (every column
    // without regard to case); other options are ignored.
    TIndexOptions Options = 0;
    // The MaxIndexedSize of each column in column order, as decimal numbers; a missing or empty
    // item means 20.
    std::string MaxIndexedSizes;
    bool Temporary = false;
};

class TQORAdvIndexDefs : public TQOROwningList<TQORAdvIndexDef> {
public:
    TQORAdvIndexDefs() = default;
    TQORAdvIndexDefs(const TQORAdvIndexDefs& source) { Assign(source, false); }
    TQORAdvIndexDefs& operator=(const TQORAdvIndexDefs& source) {
        Assign(source, false);
        return *this;
    }

    // Replaces the content with copies of source's definitions, in order; with skipTemporary the
    // definitions whose Temporary flag is set are left out.
    void Assign(const TQORAdvIndexDefs& source, bool skipTemporary);
};

// The items of one of the lists of an index definition: every "," taken for a ";", each item
// trimmed of surrounding blanks. Empty items keep their place; an empty text has no items.
std::vector<std::string> QORSplitAdvIndexList(std::string_view list);
