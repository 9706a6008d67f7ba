// The pixel sums of the Classic aperture photometry (fillGrid): square and
// ring means around a star, the Auto aperture's search, and a star's whole
// measurement made ahead of the table fill when every pixel it reads lies
// inside the channels.
//
// Positions are columns and rows from 0, as the pixel arrays take them.
#pragma once

#include <array>
#include <cstdint>

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurements.h"
#include "core/state/run_flags.h"
#include "core/ui.h"
#include "photometry/background.h"

namespace vellumar {

// The largest aperture half-width (11 x 11).
inline constexpr int32_t maxHalfWidth = 5;

int32_t clampToInt32(int64_t value);

// squareSum: the sum (negatives read as 0) and count of the square of
// half-width r around (x, y) in one channel, columns outer and rows inner.
// Fails: false when a read failed (getPixelValues has reported it).
bool squareSum(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui, int channel,
               int32_t x, int32_t y, int32_t r, int64_t& sum, int64_t& count);

// ringFlux: the mean of the ring at Chebyshev distance r (for r <= 1 of the
// square of half-width r, at least 0) less background, integer division
// toward zero. Fails: false when a read failed.
bool ringFlux(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui, int channel,
              int32_t x, int32_t y, int32_t r, int32_t background, int32_t& flux);

// apertureHalfWidth: the Auto aperture: rings grow from half-width 2 while
// their mean stays at or above a third of the 3 x 3 mean; the first ring
// below a third is kept when it is at or above the 3 x 3 mean / 4.5, else
// dropped; at most 5. A failed read stops the search and sets readFailed.
// `lastRing`, when given, := the half-width of the last ring read (the
// aperture's, or one more).
int32_t apertureHalfWidth(RunFlags& run, const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                          int32_t x, int32_t y, int32_t background, bool& readFailed,
                          int32_t* lastRing = nullptr);

// cellLevel: the background level of a channel and cell. Fails: raises
// "Range check error" when bgLevels holds none for them.
int32_t cellLevel(const Measurements& measurements, int channel, const GridIndex& cell);

// measurementReadsBlank: whether the pixels a star's measurement read hold
// a blank one: the aperture of half-width hw in each channel, and in red the
// rings the Auto aperture read (up to half-width `searched`).
bool measurementReadsBlank(const ChosenImages& images, const LoadedPixels& pixels, int32_t x, int32_t y,
                           int32_t hw, int32_t searched);

// A star's measurement as fillGrid makes it, made ahead.
struct ApertureMeasure {
  bool ready = false;  // false: the star is measured in its place, through the guarded reads
  GridIndex cell;      // the background cell it was made for
  int32_t halfWidth = 0;
  int32_t searched = 0;           // the last red ring the Auto aperture read
  std::array<int32_t, 4> flux{};  // by channel, less the cell's level with the local background
  bool readsBlank = false;        // a pixel it read is blank
  bool saturated = false;         // its aperture reaches a channel's saturation level
};

// measureAhead: the measurement of the star at (x, y) for the aperture
// setting (0 Auto, 1..5), with the local background of its cell (the first
// that holds the pixel) when `local`, else of cell (0, 0) as fillGrid takes
// it; `blanks`: a channel holds blank pixels. Reads the pixels, the grid and
// the levels and nothing else, so that stars can be measured side by side.
// Not ready when a square it reads reaches outside a channel, no cell holds
// the pixel, or a level it needs is missing: those the fill measures in its
// place, with its messages. Never fails.
ApertureMeasure measureAhead(const ChosenImages& images, const LoadedPixels& pixels,
                             const Measurements& measurements, int32_t x, int32_t y, int32_t apertureSetting,
                             bool local, bool blanks) noexcept;

}  // namespace vellumar
