// SExtractor's catalogues read into detection lists, and the catalogue stars
// matched to the detections to fill the star table.
//
// A catalogue ("r.txt", "g.txt", "b.txt") has 11 header lines, then one line
// of exactly 110 characters per source; fields by character position, from
// 1, both ends included: flux 11-24, magnitude error 34-41, x 44-53, y 55-64,
// star score (CLASS_STAR) 91-97, flags 108-110. Positions are SExtractor's:
// the first pixel is 1.
#pragma once

#include <string_view>
#include <vector>

#include "core/calibration_state.h"
#include "core/records.h"
#include "core/ui.h"

namespace vellumar {

// Whether one catalogue line is a source the program keeps, and the
// detection it gives. Lines of any length other than 110 are no source.
// A source with FLAGS bit 4 (SExtractor found a saturated pixel) is kept as
// a saturation marker (detection.saturated, flux 0 and the position read)
// whatever its other fields. Any other source passes the quality test:
// strict criteria score > 0.8, flags 0, error < 0.05; relaxed score > 0.4,
// flags at most 3, error < 0.1. The values are read as 32-bit floats (the
// flags as an integer) and compared with the constants as written; a field
// that is not a number, or not one a 32-bit float can hold, reads as 0.
bool acceptSExtractorLine(std::string_view line, bool strict, tSexStar& detection);

// Reads the lines of state.workList (one catalogue, its header included) into
// state.sexStars[channel] (redIndex..blueIndex): exactly the kept sources,
// in file order. The relaxed criteria apply while "SExtractor Relaxed" is in
// force (relaxedMethodInForce), fresh or re-used catalogues alike; the strict
// ones otherwise. The caller may size the list to the number of lines minus
// 11 beforehand; it is shortened to the kept sources. Fewer than 12 lines
// give an empty list. Returns true; raises no message of its own
// (std::out_of_range for a channel outside 1..3).
bool readSExtractorCatalog(CalibrationState& state, int channel);

// Sorts the detections in place by ascending y (a Shell sort; the order of
// equal y is not fixed). Returns true: the sort allocates nothing and all
// read values are finite, so it cannot fail.
bool sortRGBData(std::vector<tSexStar>& detections);

// The detection in sexStars[channel] (sorted by y) nearest to the pixel
// position (x, y) among those less than 4 pixels from it in both x and y,
// or nullptr when there is none. Both positions in SExtractor's convention
// (first pixel 1); the nearest by distance, the first in list order among
// equally near ones. The pointer lives until the list changes.
const tSexStar* findDetection(const CalibrationState& state, int channel, int x, int y);

// Fills the star table StringGrid1 and greenRatios, blueRatios from the
// catalogue stars marked onImage, brightest first. A star within 15 pixels
// in both x and y of a star already entered is skipped. Each other star
// needs a detection in every channel (findDetection); it is left out
// without a row when one is missing, when its red, green or blue flux is
// below minStarValue, or when its green or blue flux is 0 (no ratio). It is
// left out as saturated, and counted in saturatedStarCount, when a matched
// detection is a saturation marker or, with the channels' pixels loaded, a
// pixel within 5 of a matched detection's position reaches its channel's
// level (squareSaturated, fits/saturation.h); such a star still blocks the
// stars within 15 pixels of it. The others are entered, one
// row each: "Yes", "1.000", red / green and red / blue with two decimals (at
// least 4 characters), bMag and bvIndex with two decimals trimmed, x and y
// right-aligned in 4 characters, and an empty aperture column.
// greenRatios and blueRatios get one entry per catalogue star, entry r - 1
// holding the factors of row r. True when at least one star was entered
// (the table then has that many rows plus the header); otherwise the table
// is set to 10 rows and the result is false without a message. A raised
// error shows its text with "... in function SExtractorFillGrid." and gives
// false.
bool SExtractorFillGrid(CalibrationState& state, Ui& ui);

}  // namespace vellumar
