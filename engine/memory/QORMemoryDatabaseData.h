#pragma once
// The in-memory database "MEMORY": memory tables that live until deleted or the process ends.
#include "engine/btree/QORBTreeRecordIndex.h"
#include "engine/memory/QORVolatileDatabaseData.h"

class TQORMemoryDatabaseData : public TQORVolatileDatabaseData {
public:
    // Tables index their records with B-tree record indexes unless another factory is given.
    explicit TQORMemoryDatabaseData(TQORIndexFactory indexFactory = QORMakeRecordIndex);

    TQORTableData& CreateTableData(TQORCursor& cursor) override;
};
