/*
 * Fixed texts of the database and session component messages, and small builders that put a name
 * into a message. The fixed texts are constexpr character pointers, so using them builds no
 * string. Each builder returns a std::string with the name in single quotes:
 * DuplicateDatabaseName("Sales") gives "Duplicate database name 'Sales'".
 */
#pragma once
// The messages of the database and session components: misuse of a component (raised as the
// component's EDatabaseError, see QORComponentError) and the questions put to the user when a
// database file needs repair. Engine conditions with a numeric code are in the engine's error
// catalogue instead.
#include <string>

namespace QORMainTexts {
inline constexpr const char* kDatabaseNameMissing = "Database name missing";
inline constexpr const char* kDatabaseNameBlank = "DatabaseName property is blank";
inline constexpr const char* kCircularDataLinks = "Circular datalinks are not allowed";
inline constexpr const char* kOpenDatabase = "Cannot perform this operation on an open database";
inline constexpr const char* kClosedDatabase = "Cannot perform this operation on a closed database";
inline constexpr const char* kAlreadyInTransaction = "Database already in transaction";
inline constexpr const char* kDatabaseOpenError = "Database open error";
inline constexpr const char* kCannotCreateDatabase = "Cannot create database";
inline constexpr const char* kSessionNameMissing = "Session name missing";
inline constexpr const char* kActiveSession = "Cannot perform this operation on an active session";
inline constexpr const char* kAutoSessionNameWithOtherSessions =
    "Cannot enable AutoSessionName property with more than one session on a form or data-module";
inline constexpr const char* kSessionNameIsAutomatic =
    "Cannot modify SessionName while AutoSessionName is enabled";
inline constexpr const char* kMissingTableName = "Missing TableName property";
// Asks a yes or no question, so the answer decides whether repair goes ahead.
inline constexpr const char* kNeedsRepairQuestion =
    "Database file was not correctly closed last time. Do you want to repair it?";
// A notice to show before conversion of an old-format file, advising a backup first.
inline constexpr const char* kOldFormatNotice =
    "Database file you are opening is of old format. It will be converted to the current Quorum Database "
    "format now. It is recommended to make a backup of the database before continuing.";

inline std::string DuplicateDatabaseName(const std::string& name) {
    return "Duplicate database name '" + name + "'";
}
inline std::string InvalidSessionName(const std::string& name) {
    return "Invalid session name '" + name + "'";
}
inline std::string DatabaseFileDoesNotExist(const std::string& fileName) {
    return "Database file '" + fileName + "' does not exist";
}
inline std::string DuplicateSessionName(const std::string& name) {
    return "Duplicate session name '" + name + "'";
}
// The name placed in the message is the session that has AutoSessionName on, not the one being
// added.
inline std::string OwnerHasAutoSessionName(const std::string& sessionName) {
    return "Cannot add a session to the form or data-module while session '" + sessionName +
           "' has AutoSessionName enabled";
}
} // namespace QORMainTexts
