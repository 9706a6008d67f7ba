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
  put(4, std::string(trimBlanks(twoDecimals(star.bMag))));
  put(5, std::string(trimBlanks(twoDecimals(star.bvIndex))));
  put(6, formatInteger(star.x, 4));
  put(7, formatInteger(star.y, 4));
  put(8, std::string(aperture));
}

}  // namespace vellumar
