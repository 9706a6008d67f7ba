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

#include "core/records.h"
#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurements.h"
#include "core/state/menu_settings.h"
#include "core/state/results.h"
#include "core/state/run_scratch.h"
#include "core/ui.h"

namespace vellumar {

// acceptSExtractorLine: whether one catalogue line is a source the program
// keeps. Lines of any length other than 110 are no source. A source with
// FLAGS bit 4 (SExtractor found a saturated pixel) is kept as a saturation
// marker whatever its other fields. Any other source passes the quality
// test: strict score > 0.8, flags 0, error < 0.05; relaxed score > 0.4,
// flags at most 3, error < 0.1. Values are read as 32-bit floats (the flags
// as an integer) and compared with the constants as written; a field that is
// no number, or none a 32-bit float can hold, reads as 0.
//   Writes: detection's flux, x, y and flags when kept; a saturation marker
//           gets saturated, flux 0, the position and the flags read.
bool acceptSExtractorLine(std::string_view line, bool strict, tSexStar& detection);

// readSExtractorCatalog: one catalogue's kept sources.
//   Reads:  workList (the catalogue's lines, header included); the relaxed
//           criteria while "SExtractor Relaxed" is in force
//           (relaxedMethodInForce), fresh or re-used catalogues alike, the
//           strict ones otherwise.
//   Writes: sexStars[channel] (redIndex..blueIndex) := exactly the kept
//           sources, in file order (empty for fewer than 12 lines). The
//           caller may size the list to the line count less 11 beforehand;
//           it is shortened to the kept ones.
//   Returns: true; no message of its own.
//   Fails:  raises std::out_of_range for a channel outside 1..3.
bool readSExtractorCatalog(Measurements& measurements, const MenuSettings& settings,
                           const RunScratch& scratch, int channel);

// sortRGBData: sorts the detections in place by ascending y (the order of
// equal y is not fixed). True: it cannot fail.
bool sortRGBData(std::vector<tSexStar>& detections);

// findDetection: the detection in sexStars[channel] (sorted by y) nearest to
// the pixel position (x, y) among those less than 4 pixels from it in both x
// and y, or nullptr when there is none; the first in list order among
// equally near ones. Both positions in SExtractor's convention (first pixel
// 1). The pointer lives until the list changes.
const tSexStar* findDetection(const Measurements& measurements, int channel, int x, int y);

// SExtractorFillGrid: fills the star table from the detections.
//   Reads:  catalogStars marked onImage, brightest first; sexStars[1..3]
//           (findDetection); minStarValue; with the channels' pixels loaded,
//           imageData and saturationLevels (squareSaturated,
//           fits/saturation.h).
//   Writes: one row of StringGrid1 per star entered: "Yes", "1.000",
//           red / green and red / blue with two decimals (at least 4
//           characters), bMag and bvIndex with two decimals trimmed, x and y
//           right-aligned in 4 characters, an empty aperture column. A star
//           less than 15 pixels in both x and y from a star already entered
//           is skipped. A star is left out without a row when a channel has
//           no detection, when its red, green or blue flux is below
//           minStarValue, or when its green or blue flux gives no finite
//           ratio (a flux of 0, say). It is left out as saturated, counted in
//           saturatedStarCount, listed in saturatedStars (its index in
//           catalogStars) and still blocking the stars within 15 pixels of
//           it, when a matched detection is a saturation marker or a pixel
//           within 5 of its position reaches the channel's level.
//           greenRatios, blueRatios: one entry per catalogue star, entry
//           r - 1 holding the factors of row r; measuredRatios: one entry
//           per catalogue star, by its index.
//   Returns: true when a star was entered, the table then holding those
//            rows and the title row; false without a message otherwise
//            (the table set to 10 rows).
//   Fails:  a raised error: its text with "... in function
//           SExtractorFillGrid.", false.
bool SExtractorFillGrid(Measurements& measurements, Results& results, const ChosenImages& images,
                        const LoadedPixels& pixels, const CatalogueStars& catalogue, Ui& ui);

}  // namespace vellumar
