// The three colour channels as the calibrated images are made from them: read
// from the chosen files in the files' own units, each with its sky level,
// and the factors in force as the result labels show them.
//
// A calibrated plane is (channel - its sky level) * its factor + one common
// level (the red channel's sky level): the three skies come out equal and a
// solar-coloured star white.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "core/state/chosen_images.h"
#include "core/state/measurements.h"
#include "core/state/plate_model.h"
#include "core/ui.h"
#include "fits/float_planes.h"

namespace vellumar {

// The factors in force as shown: rFact, gFact and bFact read as numbers
// (indices redIndex..blueIndex). Nothing when one of them shows none.
std::optional<std::array<float, 4>> shownFactors(const Ui& ui);

struct CalibratedChannels {
  std::array<FloatPlane, 4> planes;   // redIndex..blueIndex, as read
  std::array<float, 4> sky{};         // sky level of each channel, its units
  std::array<float, 4> factor{};      // the factors in force
  float commonLevel = 0;              // the level the skies are brought to
  // How the sky levels were found, for the header's history.
  std::string skyMethod;
};

// Reads the three channels (readFloatPlane: the plane each slot takes, as
// imageLayouts says) and finds their sky levels: after
// a "Vellumar Classic" run (Label33) that built a background grid, the median
// of the grid cells' pixel medians: those the run's background levels kept
// (bgMedians) where they are of the file as read now, its plane and the grid
// in force, the same values; measured here otherwise (gridSkyLevel).
// Without a grid, a clipped median of the image inside the dead-zone border
// (robustSkyLevel). The channels are read at once and measured on every
// core; a failure is told channel by channel in order. `factors` are
// taken as given. Raises OperationError when a file cannot be read, when
// the file read is no longer the one chosen (changedFileText), when
// the green or blue image differs in size from the red one, or when a
// channel has no finite pixel.
CalibratedChannels readCalibratedChannels(const ChosenImages& images, const PlateModel& plate,
                                          const Measurements& measurements, const Ui& ui,
                                          const std::array<float, 4>& factors);

// Turns the channel's plane into its calibrated plane in place:
// (value - sky) * factor + commonLevel, in 32-bit floats; NaN stays NaN.
void calibratePlane(CalibratedChannels& channels, int channel);

// Turns the three planes into their calibrated planes in place, as
// calibratePlane does, and puts the values into the file's byte order
// (toFileOrder) for writeFileOrderPlanes; on every core. The planes are
// for writing only afterwards. The planes must be of one size.
void calibrateForFile(CalibratedChannels& channels);

}  // namespace vellumar
