/*
 * Maps page type numbers to display names and raises the wrong-page-type exception with both names
 * filled in.
 */
#include "engine/core/QORPageTypes.h"

#include "engine/core/QORException.h"

std::string QORPageTypeName(int pageType) {
    static const char* const names[] = {
        "Unknown Page",
        "Empty Page",
        "EAM Page",
        "PFS Page",
        "FileSystemDirectory Page",
        "ActiveSessionList Page",
        "TableList Page",
        "TableLocks Page",
        "TableMetaData Page",
        "TableMostUpdated Page",
        "TableRecord Page",
        "TableBlob Page",
        "TableIndex Page",
    };
    // Numbers outside the 13-entry table are rejected rather than read past its end.
    if (pageType < 0 || pageType >= static_cast<int>(std::size(names)))
        throw EQORException(30382, pageType);
    return names[pageType];
}

void QORRaiseWrongPageType(int code, int foundType, int wantedType) {
    // An out-of-range number is shown as the text of the exception it caused, so raising the
    // wrong-type error never fails with a different error.
    auto nameOf = [](int type) {
        try {
            return QORPageTypeName(type);
        } catch (const EQORException& e) {
            return e.Text();
        }
    };
    throw EQORException(code, QORErrorTexts::kWrongPageTypeFoundSBut, nameOf(foundType),
                        nameOf(wantedType));
}
