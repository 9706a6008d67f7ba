// One measured star as a row of the star table StringGrid1, the same for the
// Classic fill and the SExtractor fill.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "core/ui.h"

namespace vellumar {

// writeStarTableRow: writes the nine cells of row `row` (1 for the first
// star; row 0 holds the column titles) of StringGrid1: "Yes", "1.000",
// greenRatio and blueRatio with two decimals right-aligned in 4 characters,
// star.bMag and star.bvIndex with two decimals without blanks, star.x and
// star.y right-aligned in 4 characters, then `aperture` as it is. Reads
// nothing else; the row count is the caller's. Never fails.
void writeStarTableRow(Ui& ui, int row, const CatalogStar& star, float greenRatio, float blueRatio,
                       std::string_view aperture);

// The cells 4 to 7 (bMag, b-v, X, Y) that writeStarTableRow writes for the
// star: what ties a row of the table, sorted or not, to its star.
std::array<std::string, 4> starTableStarCells(const CatalogStar& star);

// traceStarRows: for each row of StringGrid1 (the vector's index; 0 is the
// title row), the index in `stars` of the star whose cells
// (starTableStarCells) the row shows, or -1 for a row that is no star row
// (isStarRow) or shows no star of `stars`. Of two stars with the same cells
// the first in `stars` is the one a fill measures (the second is crowded out
// by it), and each star answers one row at most. Sorting moves rows, never
// their cells, so a sorted table traces as well.
std::vector<int> traceStarRows(const std::vector<CatalogStar>& stars, const Ui& ui);

// isStarRow: whether row `row` of StringGrid1 is a measured star's, its use
// flag reading "Yes" or "No" (a cleared row holds one blank).
bool isStarRow(const Ui& ui, int row);

}  // namespace vellumar
