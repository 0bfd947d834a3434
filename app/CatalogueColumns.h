#pragma once
// The columns of Details as the overview grids (the master view, the find window) list them: in
// the table's order, each as wide as its display width in characters of the grid's font.
class TQORDBGrid;

void ShowCatalogueColumns(TQORDBGrid& grid);
