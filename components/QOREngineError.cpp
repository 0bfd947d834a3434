/*
 * Maps an engine last-error code to its fixed text and builds the exception from the code and that
 * text. Where the table has no text for a code, the engine's own message is used instead.
 */
#include "components/QOREngineError.h"

#include <iterator>

namespace {
// Indexed by -code - 1; code -8 has no text of its own.
constexpr const char* kTexts[] = {
    "Error adding record",
    "Error updating record",
    "Error deleting record",
    "Error updating record - record was modified by other process",
    "Error deleting record - record was modified by other process",
    "Error updating record - record was deleted by other process",
    "Error deleting record - record was deleted by other process",
    "",
    "Cannot update record in temporary mode",
    "Cannot delete record in temporary mode",
    "Cannot cancel operation in temporary mode",
    "Record is locked",
    "Table is locked",
};
} // namespace

std::string EQOREngineError::TextOf(int code) {
    // Code -1 gives index 0 and -13 gives index 12. Zero or a positive code gives a negative
    // index, and -14 gives 13; both fall outside the table and yield an empty text.
    const int index = -code - 1;
    if (index < 0 || index >= static_cast<int>(std::size(kTexts))) return {};
    return kTexts[index];
}

namespace {
// Code -8 has an empty entry, so its text is the message the engine supplied.
std::string TextOrMessage(int code, const std::string& engineMessage) {
    std::string text = EQOREngineError::TextOf(code);
    return text.empty() ? engineMessage : text;
}
} // namespace

// The message and text_ are built by the same rule, so Text() always matches the tail of the
// message. For example, code -4 gives "Quorum Engine Error # -4 Error updating record - record was
// modified by other process".
EQOREngineError::EQOREngineError(int code, const std::string& engineMessage)
    : EDatabaseError("Quorum Engine Error # " + std::to_string(code) + " " +
                     TextOrMessage(code, engineMessage)),
      code_(code), text_(TextOrMessage(code, engineMessage)) {}
