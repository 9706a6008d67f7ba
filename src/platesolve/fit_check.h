// The check that a plate solution fits the images it is used with: do the
// brighter catalogue stars, placed through the solution, lie on stars of the
// image? When few do, it tells which way it is wrong: the images mirrored
// against the solution (the rows stored the other way round), or a solution
// of another field, size or scale. Cheap enough for every calibration: a few
// hundred pixels per star tested, whatever the image's size.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/pixel_array.h"

namespace vellumar {

// A catalogue star placed on the image: column and row of the pixel array
// from 0 (x + y * width, rows as stored), where the plate solution puts it
// before any refinement on the pixels (a position moved to the brightest
// pixel nearby would always lie on something); its catalogue magnitude,
// smaller for a brighter star.
struct PlacedStar {
  double x = 0;
  double y = 0;
  float magnitude = 0;
};

enum class SolutionFit {
  fits,        // most of the stars tested lie on stars of the image
  mirrored,    // few do, most do with their rows mirrored (y -> height - 1 - y)
  otherField,  // few do either way: another field, size or scale
  undecided,   // too few stars to test, or so crowded a field that chance puts most on a star
};

// How many of the brightest placed stars inside the image are tested.
inline constexpr int fitCheckStars = 40;
// Fewer stars inside the image than this leave the check undecided.
inline constexpr int fitCheckFewestStars = 8;
// An image star counts when its peak lies within this many pixels of the
// position, in x and in y.
inline constexpr int fitCheckReach = 3;
// "Well above the local sky": the peak at least this many noise sigmas
// above the median of a ring of pixels 9 and 12 pixels out.
inline constexpr double fitCheckSigmas = 5.0;

struct FitCheck {
  SolutionFit verdict = SolutionFit::undecided;
  int tested = 0;           // stars tested (the brightest inside the image, at most fitCheckStars)
  int onStars = 0;          // of them, lying on a star of the image
  int onStarsMirrored = 0;  // the same with their rows mirrored
  // The share of positions lying on a star by chance: the tested positions
  // moved by four fixed offsets of 11 to 19 pixels, in 0..1.
  double chance = 0;
};

// checkSolutionFit: tests the brightest `stars` (by magnitude) whose
// positions lie at least 13 pixels inside every edge of the width × height
// image `pixels` (x + y * width), at most fitCheckStars of them. A position
// lies on a star when the largest pixel within fitCheckReach of it (rounded
// to the nearest pixel) is no lower than its eight neighbours and stands
// fitCheckSigmas above the ring's median (sigma from the ring's median
// absolute deviation, at least 1). Verdict: fits when at least half lie on a
// star and a quarter more than chance; otherwise mirrored when that holds for
// the mirrored rows; otherwise undecided when chance alone reaches a half
// or fewer than fitCheckFewestStars were tested; otherwise otherField.
// Reads only the pixels around the tested positions. Never fails; an image
// smaller than the margins, or `pixels` of fewer than width × height values
// (more are fine: a loader may keep the file's padding after the image),
// gives undecided with nothing tested.
FitCheck checkSolutionFit(const PixelArray& pixels, int32_t width, int32_t height,
                          std::span<const PlacedStar> stars);

// fitCountText: "31 of 40 bright catalogue stars lie on stars of the image."
// ("" when none was tested), for the result.
std::string fitCountText(const FitCheck& check);

// fitWarningText: the warning of a solution that does not fit, "" for fits
// and undecided; `flipped`: "Flip The RGB Data Vertically" was ticked for
// the positions checked:
//   mirrored: "Only N of M bright catalogue stars lie on stars of the image,
//   K with the rows mirrored: the images are mirrored against the plate
//   solution.\nTry Flip The RGB Data Vertically." ("\nTry clearing Flip The
//   RGB Data Vertically." when flipped)
//   otherField: "Only N of M bright catalogue stars lie on stars of the
//   image: the plate solution seems to be of another field, or of an image
//   of another size or scale.\nCheck the WCS File, or solve the plate here
//   (File → Solve Plate…)."
std::string fitWarningText(const FitCheck& check, bool flipped = false);

}  // namespace vellumar
