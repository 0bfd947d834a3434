/*
 * Sets a grid's columns to the fixed list of catalogue fields, converting each width in characters
 * to pixels with the grid's current font.
 */
#include "app/CatalogueColumns.h"

#include <QFontMetrics>

#include "platform/widgets/QORDBGrid.h"

namespace {

struct TCatalogueColumn {
    const char* name;
    int displayWidth; // characters
};

constexpr TCatalogueColumn kColumns[] = {
    {"Title", 40},     {"Category", 25}, {"Director", 20}, {"Producer", 20}, {"Format", 10},
    {"Runtime", 10},   {"User1", 30},    {"User2", 30},    {"User3", 30},    {"User4", 30},
    {"Rated", 20},     {"Rating", 12},   {"Summary", 20},  {"Star1", 20},    {"Star2", 20},
    {"Star3", 20},     {"Star4", 20},    {"Year", 10},     {"Speed", 15},    {"Sound", 10},
    {"Close_cap", 10}, {"Content", 10},  {"Price", 10},    {"Marked", 8},    {"Multiset", 10},
    {"Tapes", 10},     {"Av_clip", 10},  {"Picture", 10},  {"Surround", 10}, {"Clipfile", 100},
    {"Display", 15},   {"ID", 20},
};

// Room for the cell's margins beside its text.
constexpr int kCellPadding = 8;

} // namespace

void ShowCatalogueColumns(TQORDBGrid& grid) {
    // Example: with an average character of 7 pixels, Title's 40 characters become 40 × 7 + 8 =
    // 288 pixels.
    const int character = QFontMetrics(grid.font()).averageCharWidth();
    std::vector<TQORDBGridModel::TColumn> columns;
    for (const TCatalogueColumn& column : kColumns)
        columns.push_back({column.name, column.name, column.displayWidth * character + kCellPadding});
    grid.SetColumns(columns);
}
