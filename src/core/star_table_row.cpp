#include "core/star_table_row.h"

#include <algorithm>
#include <map>
#include <string>

#include "core/number_text.h"

namespace vellumar {

namespace {

std::string twoDecimals(float value) { return formatFixed(value, 4, 2); }

}  // namespace

void writeStarTableRow(Ui& ui, int row, const CatalogStar& star, float greenRatio, float blueRatio,
                       std::string_view aperture) {
  auto put = [&](int column, const std::string& text) { ui.setCell(Control::StringGrid1, column, row, text); };
  put(0, "Yes");
  put(1, "1.000");
  put(2, twoDecimals(greenRatio));
  put(3, twoDecimals(blueRatio));
  std::array<std::string, 4> starCells = starTableStarCells(star);
  for (int column = 4; column <= 7; ++column) put(column, starCells[column - 4]);
  put(8, std::string(aperture));
}

std::vector<int> traceStarRows(const std::vector<CatalogStar>& stars, const Ui& ui) {
  using RowKey = std::array<std::string, 4>;
  std::multimap<RowKey, int> byKey;
  for (size_t i = 0; i < stars.size(); ++i) byKey.emplace(starTableStarCells(stars[i]), static_cast<int>(i));
  const int rowCount = ui.rowCount(Control::StringGrid1);
  std::vector<int> traced(static_cast<size_t>(std::max(rowCount, 0)), -1);
  for (int row = 1; row < rowCount; ++row) {
    if (!isStarRow(ui, row)) continue;
    auto cell = [&](int column) { return ui.cell(Control::StringGrid1, column, row); };
    auto found = byKey.find(RowKey{cell(4), cell(5), cell(6), cell(7)});
    if (found == byKey.end()) continue;
    traced[static_cast<size_t>(row)] = found->second;
    byKey.erase(found);
  }
  return traced;
}

bool isStarRow(const Ui& ui, int row) {
  std::string flag = ui.cell(Control::StringGrid1, 0, row);
  return flag == "Yes" || flag == "No";
}

std::array<std::string, 4> starTableStarCells(const CatalogStar& star) {
  return {std::string(trimBlanks(twoDecimals(star.bMag))), std::string(trimBlanks(twoDecimals(star.bvIndex))),
          formatInteger(star.x, 4), formatInteger(star.y, 4)};
}

}  // namespace vellumar
