#pragma once
// The columns of Details as the overview grids list them: in the table's order, each with its
// display width in characters.
#include <vector>

struct TCatalogueColumn {
    const char* name;
    int displayWidth; // characters
};

const std::vector<TCatalogueColumn>& CatalogueColumns();
