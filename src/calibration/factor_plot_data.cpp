#include "calibration/factor_plot_data.h"

#include <cmath>

#include "catalogue/catalogue_name.h"
#include "core/constants.h"
#include "core/number_text.h"
#include "core/star_table_row.h"

namespace vellumar {

namespace {

constexpr Control starTable = Control::StringGrid1;

std::string shownText(const Ui& ui, Control label) { return std::string(trimBlanks(ui.text(label))); }

// "G 1.07 ± 0.05", or "G 1.07" while no standard deviation is shown.
std::string factorText(const Ui& ui, const char* channel, Control factor, Control stdDev) {
  std::string text = std::string(channel) + " " + shownText(ui, factor);
  if (!shownText(ui, stdDev).empty()) text += " \u00b1 " + shownText(ui, stdDev);
  return text;
}

}  // namespace

FactorPlotData factorPlotData(const CatalogueStars& catalogue, const Results& results, const Ui& ui) {
  FactorPlotData data;
  data.window = catalogue.colourWindow;
  const bool adjusted = ui.text(Control::nomadBtn) == "Turn NOMAD Adj OFF";
  const double greenMultiplier = adjusted ? results.greenNomadFactor : 1.0;
  const double blueMultiplier = adjusted ? results.blueNomadFactor : 1.0;
  const std::vector<int> traced = traceStarRows(catalogue.catalogStars, ui);
  int used = 0;
  for (int row = 1; row < ui.rowCount(starTable); ++row) {
    if (!isStarRow(ui, row)) continue;
    FactorPoint point;
    point.row = row;
    point.used = ui.cell(starTable, 0, row) == "Yes";
    const int star = traced[static_cast<size_t>(row)];
    if (star >= 0 && static_cast<size_t>(star) < results.measuredRatios.size() &&
        results.measuredRatios[static_cast<size_t>(star)].measured) {
      const StarRatios& ratios = results.measuredRatios[static_cast<size_t>(star)];
      point.bv = catalogue.catalogStars[static_cast<size_t>(star)].bvIndex;
      point.green = ratios.green;
      point.blue = ratios.blue;
    } else {
      std::optional<double> green = parseDecimal(ui.cell(starTable, 2, row));
      std::optional<double> blue = parseDecimal(ui.cell(starTable, 3, row));
      std::optional<double> bv = parseDecimal(ui.cell(starTable, 5, row));
      if (!green || !blue || !bv) continue;
      point.bv = *bv;
      point.green = *green;
      point.blue = *blue;
    }
    point.green *= greenMultiplier;
    point.blue *= blueMultiplier;
    used += point.used ? 1 : 0;
    data.points.push_back(point);
  }

  if (used > 0) {
    auto spread = [&](int channel, Control stdDevLabel, double multiplier) {
      FactorSpread out;
      out.mean = results.colorFactors[channel];
      if (!trimBlanks(ui.text(stdDevLabel)).empty()) out.stdDev = results.stdDevs[channel] * multiplier;
      return out;
    };
    data.green = spread(greenIndex, Control::gStdDev, greenMultiplier);
    data.blue = spread(blueIndex, Control::bStdDev, blueMultiplier);
  }

  if (shownText(ui, Control::gFact).empty() && shownText(ui, Control::bFact).empty()) {
    data.resultLine = "No result yet.";
  } else {
    const std::string gap = "   ";
    // Gaia's magnitudes need no adjustment: its factors are the measured ones.
    const bool nomad = catalogue.starsCatalogue == PhotometryCatalogue::nomad;
    const char* adjustment = !nomad ? "" : adjusted ? ", adjustment on" : ", adjustment off";
    data.resultLine =
        "R " + shownText(ui, Control::rFact) + gap + factorText(ui, "G", Control::gFact, Control::gStdDev) +
        gap + factorText(ui, "B", Control::bFact, Control::bStdDev) + gap + std::to_string(used) + " of " +
        std::to_string(data.points.size()) + " stars" + gap + shownText(ui, Control::Label33) + gap +
        photometryCatalogueName(catalogue) + adjustment;
  }
  return data;
}

}  // namespace vellumar
