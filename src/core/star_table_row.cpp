#include "core/star_table_row.h"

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

bool isStarRow(const Ui& ui, int row) {
  std::string flag = ui.cell(Control::StringGrid1, 0, row);
  return flag == "Yes" || flag == "No";
}

std::array<std::string, 4> starTableStarCells(const CatalogStar& star) {
  return {std::string(trimBlanks(twoDecimals(star.bMag))), std::string(trimBlanks(twoDecimals(star.bvIndex))),
          formatInteger(star.x, 4), formatInteger(star.y, 4)};
}

}  // namespace vellumar
