#pragma once
// The in-memory database "MEMORY": memory tables that live until deleted or the process ends.
#include <cstdint>

#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORIndex.h"

class TQORMemoryDatabaseData : public TQORDatabaseData {
public:
    explicit TQORMemoryDatabaseData(TQORIndexFactory indexFactory);
    ~TQORMemoryDatabaseData() override;

    TQORTableData& CreateTableData(TQORCursor& cursor) override;
    std::int32_t NextObjectID() override;

private:
    TQORIndexFactory indexFactory_;
    std::int32_t lastObjectID_ = 0;
};
