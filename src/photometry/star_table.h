// The Classic method's aperture photometry and the star table StringGrid1.
//
// Positions are the located stars' columns and rows, pixels from 0 as the
// pixel arrays take them. A flux is the mean pixel value of an aperture (a
// square of half-width 1..5 around the star, or a ring of it), negatives
// read as 0, a 32-bit integer truncated toward zero.
#pragma once

#include <cstdint>
#include <string>

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurements.h"
#include "core/state/menu_settings.h"
#include "core/state/results.h"
#include "core/state/run_flags.h"
#include "core/ui.h"

namespace vellumar {

// Stars closer than this in both directions to a measured star are crowded.
inline constexpr int32_t crowdingDistance = 25;

// starTableHeader: the title of a column (0..8) of the star table, blanks
// included; empty for any other column.
std::string starTableHeader(int column);

// setStarTableLayout: writes the nine column titles into row 0 of
// StringGrid1 and sets it to 10 rows, unless it holds a result (star rows,
// isStarRow), whose rows all stay. The NOMAD layout is the only one, so
// every catalogue mode gets it.
void setStarTableLayout(Ui& ui, int catalogMode);

// fillGrid: measures the located stars and fills the star table.
//   Reads:  catalogStars in array order (x, y, bMag, bvIndex);
//           imageData[1..3]; PhotometricMethod (localBackground: each flux
//           less the level of the star's cell, bgGrid and bgLevels, and at
//           least 0); minStarValue; saturationLevels (squareSaturated,
//           fits/saturation.h). apertureSetting: 1..5 the half-width
//           (3 x 3 .. 11 x 11), 0 Auto (getApertureSize per star).
//   Writes: one row of StringGrid1 per usable star: "Yes", "1.000", red /
//           green and red / blue with two decimals, bMag and bvIndex with two
//           decimals trimmed, x and y right-aligned in 4 characters, the
//           aperture (" 3 x 3" .. " 11x11"); greenRatios and blueRatios (one
//           entry per catalogue star, entry r for row r + 1); measuredRatios
//           (one entry per catalogue star, by its index). A star less
//           than crowdingDistance pixels in both directions from a measured
//           or a saturated star is skipped; a star is dropped when a
//           pixel its measurement read is blank (blankPixel, no value: its
//           aperture in any channel, the rings the Auto aperture read in
//           red), when a channel's flux is below minStarValue, or when its
//           green or blue flux is 0. saturatedStarCount := the stars dropped because a pixel of
//           their aperture reaches its channel's saturation level in any
//           channel; saturatedStars := their indices in catalogStars.
//   Returns: true when a row was written, the table then set to rows + 1
//            rows; false when no star was usable (table set to 10 rows).
//   Fails:  false when a pixel read fails (reported once by getPixelValues,
//           which sets pixelReadError; the table keeps the rows written and
//           n + 1 rows), or after
//           "... in function fillGrid." following a raised error's text (a
//           setting outside 0..5, no background level for the star's cell).
// Lets window messages run at a bounded rate.
bool fillGrid(RunFlags& run, Measurements& measurements, Results& results, const MenuSettings& settings,
              const ChosenImages& images, const LoadedPixels& pixels, const CatalogueStars& catalogue, Ui& ui,
              int32_t apertureSetting);

// getApertureSize: the Auto aperture's half-width (1..5) of the star at
// (x, y), from the red channel's rings less `background`: the aperture grows
// while the rings stay bright against the 3 x 3 mean.
//   Fails: a failed pixel read stops the search (getPixelValues has reported
//          it and set pixelReadError); "... in function getApertureSize."
//          after a raised error's text, and 5.
int32_t getApertureSize(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                        int32_t x, int32_t y, int32_t background);

// getStarFluxForAperture: the mean pixel value of the ring of pixels at
// Chebyshev distance exactly r from (x, y) (8r pixels), for r of 1 or less
// of the whole square of half-width r (at least 0), less background
// (integer division toward zero).
//   Fails: pixelReadFailed (-10000) when a pixel read failed
//          (getPixelValues has reported it and set pixelReadError; no
//          further pixel is read);
//          "... in function getStarFluxForAperture." after a raised error's
//          text, and 0.
int32_t getStarFluxForAperture(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                               int channel, int32_t x, int32_t y, int32_t r, int32_t background);

}  // namespace vellumar
