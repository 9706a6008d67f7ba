// The steps of a "Calibrate Image" run (calibration_run.h), each callable on
// its own, so that a benchmark or a test can time or check one step of the
// run as the run performs it.
//
// The order of a Classic run: checkBitsPerPixel, clearLastResults,
// downloadVizier (catalogue/catalogue_download.h), readCatalogueStars,
// loadChannelPixels, measureBackground, getCCDsoftXYstarLocations
// (photometry/star_location.h), fillStarTable, releaseUnkeptImageData
// (core/calibration_state.h), showCalibration. The SExtractor methods run
// SExtractor before clearLastResults and read its catalogues in place of
// loadChannelPixels and measureBackground.
//
// Each step reports its own failures and gives false when the run is to
// stop there. An error raised inside a step that the step does not report
// itself (a failed file operation, say) propagates; the run reports it with
// "... in function Button3Click.".
#pragma once

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

// checkBitsPerPixel: true when fileTypes[greenIndex] and fileTypes[blueIndex]
// equal fileTypes[redIndex]; otherwise shows
// "Bits/Pixel does not match in the three RGB files. " and gives false.
bool checkBitsPerPixel(CalibrationState& state, Ui& ui);

// sextractorMethodChosen: calibrationMethod is 2 (SExtractor) or 3
// (SExtractor Relaxed).
bool sextractorMethodChosen(const CalibrationState& state);

// prepareAndRunSExtractor: for PixInsight data (isPixInsight) of 32-bit
// floats the scaled copies first (copyTimes40k), for 32-bit integers the
// PixInsight integer message and false; then the three SExtractor runs
// (runSExtractor). False as those report.
bool prepareAndRunSExtractor(CalibrationState& state, Ui& ui);

// readSExtractorCatalogues: "r.txt", "g.txt" and "b.txt" in the program's
// folder, each through workList (emptied after each) into sexStars of its
// channel (readSExtractorCatalog), sorted by row (sortRGBData); the program's
// folder is the working folder meanwhile. Raises OperationError when a file
// cannot be read or holds fewer than its 11 header lines
// ("The SExtractor catalogue r.txt holds 3 lines, fewer than its 11 header
// lines"); the working folder then stays the program's folder.
void readSExtractorCatalogues(CalibrationState& state, Ui& ui);

// clearLastResults: the file fields show their ends, the previous results go
// (resetResults), workList is emptied, the busy cursor shows and "Cancel
// Download" (Button8) is disabled. Never fails.
void clearLastResults(CalibrationState& state, Ui& ui);

// readCatalogueStars: the catalogue answer on disk into catalogStars
// (loadAladinData), then workList emptied whatever the outcome. False when
// no star was accepted (reported by loadAladinData).
bool readCatalogueStars(CalibrationState& state, Ui& ui);

// loadChannelPixels: the red, green and blue pixels by the loader of fileType
// (unsigned 16-bit, 32-bit float, 32-bit integer, signed 16-bit). False as
// the loader reports, and without a message for any other format (image
// selection accepts none).
bool loadChannelPixels(CalibrationState& state, Ui& ui);

// measureBackground: with "Use Local Background" (PhotometricMethod 1) the
// background grid (createGrids) and its levels (getBackGroundLevel); nothing
// for "Star Centers Only". False when the levels failed (reported).
bool measureBackground(CalibrationState& state, Ui& ui);

// fillStarTable: the star table from the located stars: SExtractor's
// detections for the SExtractor methods (SExtractorFillGrid), the Classic
// aperture photometry at ApertureSize otherwise (fillGrid). A fill without a
// usable star shows the "no useful stars" advice and gives false; a Classic
// fill stopped by a failed pixel read (reported, pixelReadError set) gives
// true, so the run goes on with the rows written.
bool fillStarTable(CalibrationState& state, Ui& ui);

// showCalibration: the factors and statistics from the table
// (computeCalibration), the normal cursor, the method's name, starsUsed as
// "N star(s) used.", "Remove Outliers" (Button7) enabled for more than one
// star and nomadBtn enabled. False after "Calibration calculation failed"
// when the factors could not be computed.
bool showCalibration(CalibrationState& state, Ui& ui);

}  // namespace vellumar
