#include "sextractor/sextractor_catalog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/calibration_state.h"
#include "core/checked_arithmetic.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/nearby_positions.h"
#include "core/number_text.h"
#include "core/star_table_row.h"
#include "fits/saturation.h"

namespace vellumar {

namespace {

constexpr size_t sourceLineLength = 110;
constexpr size_t headerLines = 11;
// FLAGS bit 4: at least one pixel of the source is saturated.
constexpr int32_t saturatedFlag = 4;
// A catalogue star and its detection lie less than this apart in x and y.
constexpr double matchDistance = 4.0;
// Half the side of the square whose pixels must stay below the saturation
// level around a detection: the largest Classic aperture, 11 x 11.
constexpr int64_t saturationHalfWidth = 5;
// A star less than this from an entered one in both x and y is crowded.
constexpr int64_t crowdingDistance = 15;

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
  if (flags & saturatedFlag) {
    detection = tSexStar{};
    detection.x = floatField(line, 44, 53);
    detection.y = floatField(line, 55, 64);
    detection.saturated = true;
    detection.flags = flags;
    return true;
  }
  const double score = floatField(line, 91, 97);
  const double error = floatField(line, 34, 41);
  const bool accepted =
      strict ? (score > 0.8 && flags == 0 && error < 0.05) : (score > 0.4 && flags <= 3 && error < 0.1);
  if (!accepted) return false;
  detection.flux = floatField(line, 11, 24);
  detection.x = floatField(line, 44, 53);
  detection.y = floatField(line, 55, 64);
  detection.saturated = false;
  detection.flags = flags;
  return true;
}

bool readSExtractorCatalog(Measurements& measurements, const MenuSettings& settings,
                           const RunScratch& scratch, int channel) {
  if (channel < redIndex || channel > blueIndex) {
    throw std::out_of_range("readSExtractorCatalog: no colour channel " + std::to_string(channel));
  }
  std::vector<tSexStar>& detections = measurements.sexStars[channel];
  const bool strict = !relaxedMethodInForce(settings);
  size_t count = 0;
  for (size_t i = headerLines; i < scratch.workList.size(); ++i) {
    tSexStar detection;
    if (!acceptSExtractorLine(scratch.workList[i], strict, detection)) continue;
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

// A Shell sort with halving gaps. It allocates nothing and every value read
// is finite, so it cannot fail.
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

const tSexStar* findDetection(const Measurements& measurements, int channel, int x, int y) {
  const std::vector<tSexStar>& list = measurements.sexStars.at(channel);
  // The first detection whose y lies above y - 4, then on while y stays
  // below y + 4: the list is sorted by y.
  auto first = std::partition_point(list.begin(), list.end(), [&](const tSexStar& d) {
    return !(static_cast<double>(d.y) - y > -matchDistance);
  });
  const tSexStar* nearest = nullptr;
  double nearestSquare = 0;
  for (auto it = first; it != list.end() && static_cast<double>(it->y) - y < matchDistance; ++it) {
    const double dx = static_cast<double>(it->x) - x;
    const double dy = static_cast<double>(it->y) - y;
    if (!(std::fabs(dx) < matchDistance)) continue;
    const double square = dx * dx + dy * dy;
    if (!nearest || square < nearestSquare) {
      nearest = &*it;
      nearestSquare = square;
    }
  }
  return nearest;
}

namespace {

// A detection's neighbourhood in the channels' pixels reaches the
// saturation level. Detections are in SExtractor's convention (first pixel
// 1), the pixel arrays from 0.
bool clippedAround(const ChosenImages& images, const LoadedPixels& pixels, const tSexStar& detection) {
  const int64_t x = std::llround(static_cast<double>(detection.x)) - 1;
  const int64_t y = std::llround(static_cast<double>(detection.y)) - 1;
  return squareSaturated(images, pixels, x - saturationHalfWidth, y - saturationHalfWidth,
                         x + saturationHalfWidth, y + saturationHalfWidth);
}

}  // namespace

bool SExtractorFillGrid(Measurements& measurements, Results& results, const ChosenImages& images,
                        const LoadedPixels& pixels, const CatalogueStars& catalogue, Ui& ui) {
  try {
    const size_t n = catalogue.catalogStars.size();
    results.greenRatios.assign(n, 0.0f);
    results.blueRatios.assign(n, 0.0f);
    results.measuredRatios.assign(n, StarRatios{});
    ui.setRowCount(Control::StringGrid1, static_cast<int>(n) + 1);

    NearbyPositions taken(crowdingDistance, n);
    // Stars left out as saturated keep blocking their neighbours: their
    // light reaches beyond their clipped core.
    NearbyPositions clipped(crowdingDistance);
    const double minimum = catalogue.minStarValue;
    const bool pixelsLoaded = !pixels.imageData[redIndex].empty();
    measurements.saturatedStarCount = 0;
    measurements.saturatedStars.clear();
    for (const CatalogStar& star : catalogue.catalogStars) {
      if (!star.onImage) continue;
      const int64_t x = star.x;
      const int64_t y = star.y;
      if (taken.anyNear(x, y) || clipped.anyNear(x, y)) continue;

      const tSexStar* found[] = {nullptr, findDetection(measurements, redIndex, star.x, star.y),
                                 findDetection(measurements, greenIndex, star.x, star.y),
                                 findDetection(measurements, blueIndex, star.x, star.y)};
      if (!found[redIndex] || !found[greenIndex] || !found[blueIndex]) continue;
      bool saturated = false;
      for (int c = redIndex; c <= blueIndex; ++c)
        saturated =
            saturated || found[c]->saturated || (pixelsLoaded && clippedAround(images, pixels, *found[c]));
      if (saturated) {
        ++measurements.saturatedStarCount;
        measurements.saturatedStars.push_back(static_cast<int32_t>(&star - catalogue.catalogStars.data()));
        clipped.add(x, y);
        continue;
      }
      const float rFlux = found[redIndex]->flux;
      const float gFlux = found[greenIndex]->flux;
      const float bFlux = found[blueIndex]->flux;
      if (!(minimum <= rFlux && minimum <= bFlux && minimum <= gFlux)) continue;
      // A zero flux gives no ratio, and a tiny one no finite ratio: such a
      // star is left out like a faint one rather than ending the fill.
      if (gFlux == 0.0f || bFlux == 0.0f) continue;
      const float green = rFlux / gFlux;
      const float blue = rFlux / bFlux;
      if (!std::isfinite(green) || !std::isfinite(blue)) continue;

      taken.add(x, y);
      const int row = static_cast<int>(taken.size());
      results.greenRatios[row - 1] = green;
      results.blueRatios[row - 1] = blue;
      results.measuredRatios[static_cast<size_t>(&star - catalogue.catalogStars.data())] = {true, green,
                                                                                            blue};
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
