#include "sextractor/sextractor_catalog.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/checked_arithmetic.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/star_table_row.h"

namespace vellumar {

namespace {

constexpr size_t sourceLineLength = 110;
constexpr size_t headerLines = 11;

// The field at the 1-based, inclusive positions first..last of the line.
std::string_view field(std::string_view line, size_t first, size_t last) {
  return line.substr(first - 1, last - first + 1);
}

// A decimal field as a 32-bit float; 0 when it is no number or out of the
// float's range.
float floatField(std::string_view line, size_t first, size_t last) {
  std::optional<double> value = parseDecimal(trimBlanks(field(line, first, last)));
  if (!value || !(std::fabs(*value) <= FLT_MAX)) return 0.0f;
  return static_cast<float>(*value);
}

int32_t integerField(std::string_view line, size_t first, size_t last) {
  return parseInteger(trimBlanks(field(line, first, last))).value_or(0);
}

}  // namespace

bool acceptSExtractorLine(std::string_view line, bool strict, tSexStar& detection) {
  if (line.size() != sourceLineLength) return false;
  const int32_t flags = integerField(line, 108, 110);
  const double score = floatField(line, 91, 97);
  const double error = floatField(line, 34, 41);
  const bool accepted =
      strict ? (score > 0.8 && flags == 0 && error < 0.05) : (score > 0.4 && flags <= 3 && error < 0.1);
  if (!accepted) return false;
  detection.flux = floatField(line, 11, 24);
  detection.x = floatField(line, 44, 53);
  detection.y = floatField(line, 55, 64);
  return true;
}

bool readSExtractorCatalog(CalibrationState& state, [[maybe_unused]] Ui& ui, int channel) {
  if (channel < redIndex || channel > blueIndex) {
    throw std::out_of_range("readSExtractorCatalog: no colour channel " + std::to_string(channel));
  }
  std::vector<tSexStar>& detections = state.sexStars[channel];
  const bool strict = state.useSExtractor;
  size_t count = 0;
  for (size_t i = headerLines; i < state.workList.size(); ++i) {
    tSexStar detection;
    if (!acceptSExtractorLine(state.workList[i], strict, detection)) continue;
    if (count < detections.size()) {
      detections[count] = detection;
    } else {
      detections.push_back(detection);
    }
    ++count;
  }
  detections.resize(count);
  return true;
}

bool sortRGBData(std::vector<tSexStar>& detections) {
  const size_t n = detections.size();
  for (size_t gap = n / 2; gap > 0; gap /= 2) {
    for (size_t i = gap; i < n; ++i) {
      tSexStar moving = detections[i];
      size_t j = i;
      while (j >= gap && detections[j - gap].y > moving.y) {
        detections[j] = detections[j - gap];
        j -= gap;
      }
      detections[j] = moving;
    }
  }
  return true;
}

float findDetection(const CalibrationState& state, int channel, int x, int y) {
  const std::vector<tSexStar>& list = state.sexStars.at(channel);
  if (list.empty()) return 0.0f;
  size_t lo = 0;
  size_t hi = list.size() - 1;
  size_t start = 0;
  while (hi - lo > 1) {
    start = lo + (hi - lo) / 2;
    if (static_cast<double>(y) >= list[start].y) {
      lo = start;
    } else {
      hi = start;
    }
  }
  auto near = [&](size_t k) { return std::fabs(static_cast<double>(list[k].x) - x) < 4.0; };
  for (size_t k = 0; k < 20 && start + k < list.size(); ++k) {
    if (near(start + k)) return list[start + k].flux;
  }
  for (size_t k = 0; k < 20 && k <= start; ++k) {
    if (near(start - k)) return list[start - k].flux;
  }
  return 0.0f;
}

bool SExtractorFillGrid(CalibrationState& state, Ui& ui) {
  try {
    const size_t n = state.catalogStars.size();
    state.greenRatios.assign(n, 0.0f);
    state.blueRatios.assign(n, 0.0f);
    ui.setRowCount(Control::StringGrid1, static_cast<int>(n) + 1);

    struct Taken {
      int64_t x;
      int64_t y;
    };
    std::vector<Taken> taken;
    const double minimum = state.minStarValue;
    for (const CatalogStar& star : state.catalogStars) {
      if (!star.onImage) continue;
      const int64_t x = star.x;
      const int64_t y = star.y;
      bool crowded = false;
      for (const Taken& t : taken) {
        if (std::llabs(t.x - x) < 15 && std::llabs(t.y - y) < 15) {
          crowded = true;
          break;
        }
      }
      if (crowded) continue;

      const float rFlux = findDetection(state, redIndex, star.x, star.y);
      const float gFlux = findDetection(state, greenIndex, star.x, star.y);
      const float bFlux = findDetection(state, blueIndex, star.x, star.y);
      if (!(minimum <= rFlux && minimum <= bFlux && minimum <= gFlux)) continue;

      const float green = checked::divide(rFlux, gFlux);
      const float blue = checked::divide(rFlux, bFlux);
      taken.push_back({x, y});
      const int row = static_cast<int>(taken.size());
      state.greenRatios[row - 1] = green;
      state.blueRatios[row - 1] = blue;
      writeStarTableRow(ui, row, star, green, blue, "");
    }

    if (taken.empty()) {
      ui.setRowCount(Control::StringGrid1, 10);
      return false;
    }
    ui.setRowCount(Control::StringGrid1, static_cast<int>(taken.size()) + 1);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function SExtractorFillGrid.");
    return false;
  }
}

}  // namespace vellumar
