#include "calibration/factor_plot_data.h"

#include <cmath>

#include "catalogue/catalogue_name.h"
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

FactorPlotData factorPlotData(const CalibrationState& state, const Ui& ui) {
  FactorPlotData data;
  data.window = state.catalogue.colourWindow;
  const bool adjusted = ui.text(Control::nomadBtn) == "Turn NOMAD Adj OFF";
  const double greenMultiplier = adjusted ? state.results.greenNomadFactor : 1.0;
  const double blueMultiplier = adjusted ? state.results.blueNomadFactor : 1.0;
  const std::vector<int> traced = traceStarRows(state.catalogue.catalogStars, ui);
  int used = 0;
  for (int row = 1; row < ui.rowCount(starTable); ++row) {
    if (!isStarRow(ui, row)) continue;
    FactorPoint point;
    point.row = row;
    point.used = ui.cell(starTable, 0, row) == "Yes";
    const int star = traced[static_cast<size_t>(row)];
    if (star >= 0 && static_cast<size_t>(star) < state.results.measuredRatios.size() &&
        state.results.measuredRatios[static_cast<size_t>(star)].measured) {
      const StarRatios& ratios = state.results.measuredRatios[static_cast<size_t>(star)];
      point.bv = state.catalogue.catalogStars[static_cast<size_t>(star)].bvIndex;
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
      out.mean = state.results.colorFactors[channel];
      if (!trimBlanks(ui.text(stdDevLabel)).empty()) out.stdDev = state.results.stdDevs[channel] * multiplier;
      return out;
    };
    data.green = spread(greenIndex, Control::gStdDev, greenMultiplier);
    data.blue = spread(blueIndex, Control::bStdDev, blueMultiplier);
  }

  if (shownText(ui, Control::gFact).empty() && shownText(ui, Control::bFact).empty()) {
    data.resultLine = "No result yet.";
  } else {
    const std::string gap = "   ";
    data.resultLine =
        "R " + shownText(ui, Control::rFact) + gap + factorText(ui, "G", Control::gFact, Control::gStdDev) +
        gap + factorText(ui, "B", Control::bFact, Control::bStdDev) + gap + std::to_string(used) + " of " +
        std::to_string(data.points.size()) + " stars" + gap + shownText(ui, Control::Label33) + gap +
        photometryCatalogueName(state.catalogue) + (adjusted ? ", adjustment on" : ", adjustment off");
  }
  return data;
}

}  // namespace vellumar
