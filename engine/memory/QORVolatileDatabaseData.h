#pragma once
// What the memory and temporary databases share: a database of this process alone, whose tables
// index their records through one index factory and whose object IDs count up from 1. The
// databases derived from it add no state, so its destructor is where their tables go.
#include <cstdint>
#include <string>

#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORIndex.h"

class TQORVolatileDatabaseData : public TQORDatabaseData {
public:
    ~TQORVolatileDatabaseData() override;

    std::int32_t NextObjectID() override;

protected:
    TQORVolatileDatabaseData(std::string databaseName, TQORIndexFactory indexFactory);

    TQORIndexFactory IndexFactory() const { return indexFactory_; }

private:
    TQORIndexFactory indexFactory_;
    std::int32_t lastObjectID_ = 0;
};
