#pragma once
// The temporary database "TEMP": the result tables that query execution builds.
#include "engine/btree/QORBTreeRecordIndex.h"
#include "engine/memory/QORVolatileDatabaseData.h"

class TQORTemporaryDatabaseData : public TQORVolatileDatabaseData {
public:
    explicit TQORTemporaryDatabaseData(TQORIndexFactory indexFactory = QORMakeRecordIndex);

    TQORTableData& CreateTableData(TQORCursor& cursor) override;
};
