#include "components/QORLocalTableOpener.h"

#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"

namespace {
// The session is a base of the cursor that uses it, so that it is made before the cursor and
// destroyed after it.
struct TOwnSession {
    explicit TOwnSession(const std::string& databaseName) { session.ConnectToOpenDatabase(databaseName); }
    TQORLocalSession session;
};

class TReadingCursor : private TOwnSession, public TQORLocalCursor {
public:
    TReadingCursor(const std::string& databaseName, const std::string& tableName)
        : TOwnSession(databaseName), TQORLocalCursor(session, tableName) {}
};
} // namespace

std::unique_ptr<TQORCursor> QOROpenLocalTableForReading(const std::string& databaseName,
                                                        const std::string& tableName, bool inMemory) {
    auto cursor = std::make_unique<TReadingCursor>(inMemory ? "MEMORY" : databaseName, tableName);
    cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
}
