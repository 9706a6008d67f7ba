// The Classic method's aperture photometry and the star table StringGrid1.
//
// Positions are the located stars' columns and rows, pixels from 0 as the
// pixel arrays take them. Fluxes are mean
// pixel values per pixel of the aperture, 32-bit integers truncated toward
// zero, less the local background when "Use Local Background" is chosen.
#pragma once

#include <cstdint>
#include <string>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// Stars closer than this in both directions to a measured star are crowded.
inline constexpr int32_t crowdingDistance = 25;

// The nine column titles of the star table, row 0, blanks included.
std::string starTableHeader(int column);

// Writes the nine column titles into row 0 of StringGrid1 and sets it to 10
// rows. The NOMAD layout is the only one, so every catalogue mode gets it.
void setStarTableLayout(Ui& ui, int catalogMode);

// Measures every record of catalogStars in array order and writes one row of
// StringGrid1 per usable star: "Yes", "1.000", red / green and red / blue
// with two decimals, bMag and bvIndex with two decimals and trimmed, x and y
// right-aligned in 4 characters, the aperture (" 3 x 3" .. " 11x11"); the
// ratios also go to greenRatios and blueRatios (entry r for row r + 1).
// apertureSetting: 1..5 the half-width (3 x 3 .. 11 x 11), 0 Auto
// (getApertureSize per star). A star within 24 pixels in both directions of
// a recorded star is skipped; a star is dropped when a channel's flux is
// below minStarValue, or when its green or blue flux is 0 (no ratio), and
// dropped and counted in saturatedStarCount when a pixel of its aperture
// reaches its channel's saturation level in any channel (saturationLevels);
// a saturated star goes on blocking the stars within 24 pixels of it.
// True when at least one row was written (table set to rows + 1 rows). False:
// no usable star (table set to 10 rows); a pixel read failed (reported once
// by getPixelValues; the table keeps its rows and N + 1 rows); or
// "... in function fillGrid." after a raised error's text (a setting outside
// 0..5, a local background with no level for the star's cell).
bool fillGrid(CalibrationState& state, Ui& ui, int32_t apertureSetting);

// The Auto aperture's half-width (1..5) of the star at (x, y), measured on
// the red channel: rings grow while they stay at or above a third of the
// 3 x 3 mean; the first ring below a third is kept when it is at or above
// the 3 x 3 mean / 4.5, else dropped. `background` is subtracted from every
// mean. A failed pixel read stops the search (getPixelValues has reported
// it). "... in function getApertureSize." after a raised error's text, and 5.
int32_t getApertureSize(CalibrationState& state, Ui& ui, int32_t x, int32_t y, int32_t background);

// The mean pixel value of the ring of pixels at Chebyshev distance exactly r
// from (x, y) (8r pixels), for r = 1 (or less) of the whole square, minus
// background; integer division truncating toward zero. -10000 when a pixel
// read failed (getPixelValues has reported it; no further pixel is read).
// "... in function getStarFluxForAperture." after a raised error's text, and
// 0.
int32_t getStarFluxForAperture(CalibrationState& state, Ui& ui, int channel, int32_t x, int32_t y, int32_t r,
                               int32_t background);

}  // namespace vellumar
