/*
 * Rebuilds typed records from the text-only star table, and from them the marks of the star map.
 * tableStars walks the grid rows and joins them to catalogue records through traceStarRows;
 * starMapStars turns that join round, starting from the catalogue stars and laying the rows' flags
 * over them. Nothing is kept between calls, so both follow the table's present order.
 */
#include "run/table_stars.h"

#include <string>

#include "core/star_table_row.h"
#include "sextractor/sextractor_catalog.h"

namespace vellumar {

bool tableFromSExtractor(const Ui& ui) {
  std::string method = ui.text(Control::Label33);
  return method == "SExtractor" || method == "SExtractor Relaxed";
}

std::vector<TableStar> tableStars(const CatalogueStars& catalogue, const Measurements& measurements,
                                  const Ui& ui) {
  // Indexed by the grid's own row number, so the loop subscripts it with row unshifted.
  const std::vector<int> traced = traceStarRows(catalogue.catalogStars, ui);
  const bool sextractor = tableFromSExtractor(ui);
  std::vector<TableStar> rows;
  const int rowCount = ui.rowCount(Control::StringGrid1);
  // Row 0 holds the column titles.
  for (int row = 1; row < rowCount; ++row) {
    if (!isStarRow(ui, row)) continue;
    TableStar entry;
    entry.row = row;
    entry.used = ui.cell(Control::StringGrid1, 0, row) == "Yes";
    entry.catalogIndex = traced[static_cast<size_t>(row)];
    // Detections are searched at the star's catalogue position, so an untraced row has nothing to
    // search with and its flags stay empty.
    if (sextractor && entry.catalogIndex >= 0) {
      const CatalogStar& star = catalogue.catalogStars[static_cast<size_t>(entry.catalogIndex)];
      for (int c = redIndex; c <= blueIndex; ++c)
        if (const tSexStar* detection = findDetection(measurements, c, star.x, star.y))
          entry.flags[c] = detection->flags;
    }
    rows.push_back(entry);
  }
  return rows;
}

std::vector<MapStar> starMapStars(const CatalogueStars& catalogue, const Measurements& measurements,
                                  const Ui& ui) {
  std::vector<TableStar> rows = tableStars(catalogue, measurements, ui);
  if (rows.empty()) return {};
  // New entries start as notFound with row 0; stars that neither loop below touches keep that.
  std::vector<MapStar> stars(catalogue.catalogStars.size());
  for (size_t i = 0; i < stars.size(); ++i) {
    stars[i].x = catalogue.catalogStars[i].x;
    stars[i].y = catalogue.catalogStars[i].y;
  }
  for (const TableStar& row : rows) {
    if (row.catalogIndex < 0) continue;
    MapStar& star = stars[static_cast<size_t>(row.catalogIndex)];
    star.row = row.row;
    star.mark = row.used ? StarMark::used : StarMark::unused;
  }
  // The row == 0 test gives table rows precedence: a listed star keeps its used or unused mark.
  // Indices outside the catalogue are skipped.
  for (int32_t index : measurements.saturatedStars)
    if (index >= 0 && static_cast<size_t>(index) < stars.size() && stars[index].row == 0)
      stars[index].mark = StarMark::saturated;
  return stars;
}

}  // namespace vellumar
