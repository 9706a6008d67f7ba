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

// Whether one catalogue line is a source that passes the quality test, and
// the detection it gives. Lines of any length other than 110 are no source.
// Strict criteria: score > 0.8, flags 0, error < 0.05; relaxed: score > 0.4,
// flags at most 3, error < 0.1. The values are read as 32-bit floats (the
// flags as an integer) and compared with the constants as written; a field
// that is not a number, or not one a 32-bit float can hold, reads as 0.
bool acceptSExtractorLine(std::string_view line, bool strict, tSexStar& detection);

// Reads the lines of state.workList (one catalogue, its header included) into
// state.sexStars[channel] (redIndex..blueIndex): exactly the accepted sources,
// in file order. The strict criteria apply when useSExtractor is set, the
// relaxed ones otherwise. The caller may size the list to the number of
// lines minus 11 beforehand; it is shortened to the accepted sources. Fewer
// than 12 lines give an empty list. Returns true; raises no message of its
// own (std::out_of_range for a channel outside 1..3).
bool readSExtractorCatalog(CalibrationState& state, Ui& ui, int channel);

// Sorts the detections in place by ascending y (a Shell sort; the order of
// equal y is not fixed). Returns true: the sort allocates nothing and all
// read values are finite, so it cannot fail.
bool sortRGBData(std::vector<tSexStar>& detections);

// The flux of the detection in sexStars[channel] (sorted by y) that matches
// the pixel position (x, y), or 0 when none does. A bisection on y gives the
// start index; the first of up to 20 entries from there onward, then of up
// to 20 entries from there backward, whose x lies less than 4 pixels from x
// matches. Only x is tested; the first match in scan order wins.
float findDetection(const CalibrationState& state, int channel, int x, int y);

// Fills the star table StringGrid1 and greenRatios, blueRatios from the
// catalogue stars marked onImage, brightest first: each star within 15 pixels
// in both x and y of a star already entered is skipped; the others whose red,
// green and blue fluxes (findDetection) all reach minStarValue are entered,
// one row each: "Yes", "1.000", red / green and red / blue with two decimals
// (at least 4 characters), bMag and bvIndex with two decimals trimmed, x and
// y right-aligned in 4 characters, and an empty aperture column.
// greenRatios and blueRatios get one entry per catalogue star, entry r - 1
// holding the factors of row r. True when at least one star was entered
// (the table then has that many rows plus the header); otherwise the table
// is set to 10 rows and the result is false without a message. An error (a
// zero green or blue flux passing a minimum of 0) shows its text with
// "... in function SExtractorFillGrid." and gives false.
bool SExtractorFillGrid(CalibrationState& state, Ui& ui);

}  // namespace vellumar
