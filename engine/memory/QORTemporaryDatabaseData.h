#pragma once
// The temporary database "TEMP": the result tables that query execution builds.
#include <cstdint>

#include "engine/btree/QORBTreeRecordIndex.h"
#include "engine/core/QORDatabaseData.h"

class TQORTemporaryDatabaseData : public TQORDatabaseData {
public:
    explicit TQORTemporaryDatabaseData(TQORIndexFactory indexFactory = QORMakeRecordIndex);
    ~TQORTemporaryDatabaseData() override;

    TQORTableData& CreateTableData(TQORCursor& cursor) override;
    std::int32_t NextObjectID() override;

private:
    TQORIndexFactory indexFactory_;
    std::int32_t lastObjectID_ = 0;
};
