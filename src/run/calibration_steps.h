// The steps of a "Calibrate Image" run (calibration_run.h), each callable on
// its own, so that a benchmark or a test can time or check one step of the
// run as the run performs it.
//
// The order of a Classic run: checkChannelFiles, checkChosenFiles, checkBitsPerPixel,
// checkImageSizes (selection/image_selection.h), clearLastResults,
// downloadCatalogue, readCatalogueStars,
// loadChannelPixels, measureBackground, getCCDsoftXYstarLocations
// (photometry/star_location.h), checkPlateFit (run/plate_fit.h),
// fillStarTable, releaseUnkeptImageData
// (core/calibration_state.h), showCalibration. The SExtractor methods run
// prepareAndRunSExtractor before clearLastResults and read its catalogues in
// place of measureBackground.
//
// Each step reports its own failures and gives false when the run is to
// stop there. An error raised inside a step that the step does not report
// itself (a failed file operation, say) propagates; the run reports it with
// "... in function Button3Click.".
#pragma once

#include "core/state/catalogue_stars.h"
#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurement_settings.h"
#include "core/state/measurements.h"
#include "core/state/menu_settings.h"
#include "core/state/photometry_catalogue.h"
#include "core/state/plate_model.h"
#include "core/state/results.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_flags.h"
#include "core/state/run_scratch.h"
#include "core/state/site_addresses.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

// checkChannelFiles: true when the red, green and blue images (and, for a
// SExtractor method, the Sum image) are chosen (imageInfo[slot].fileName)
// and their files are there. Otherwise shows which one is missing,
// "No Green image is chosen: double-click the Green field and choose one."
// or "The Green image cannot be found: "<path>".", and gives false.
bool checkChannelFiles(const MenuSettings& settings, const ChosenImages& images, Ui& ui);

// checkChosenFiles: true when each chosen image (the red, green and blue
// images, and the plate-solved or Sum image unless the red one carries the
// plate solution) is still the file it was when it was chosen
// (chosenFileUnchanged): an image saved again meanwhile, say in another
// pixel format, would be read by the format of the old one. Otherwise shows
// "The Green image \"<path>\" has changed since it was chosen.\nDouble-click
// its field and choose it again." ("The WCS File ...", "The Sum File ..."
// by Label28 for the fourth) for the first changed one and gives false.
bool checkChosenFiles(const MenuSettings& settings, const ChosenImages& images, Ui& ui);

// checkBitsPerPixel: true when fileTypes[greenIndex] and fileTypes[blueIndex]
// equal fileTypes[redIndex]; otherwise shows
// "Bits/Pixel does not match in the three RGB files. " and gives false.
bool checkBitsPerPixel(const ChosenImages& images, Ui& ui);

// prepareAndRunSExtractor: the typed settings the chosen catalogue's parser
// reads (settings.catalogue) checked first (checkTypedSettings for NOMAD,
// checkGaiaTypedSettings for Gaia: a bad or empty field is found before the
// runs, with the parse's message); then, unless the catalogues on disk are
// those of the chosen files (sextractorRunKey equals sexFileSet) as this
// window's last runs left them (sextractorCataloguesUnchanged), for
// PixInsight data (isPixInsight) of 32-bit floats the scaled copies
// (copyTimes40k), for 32-bit integers the PixInsight integer message and
// false, and the three SExtractor runs (runSExtractor). False as those
// report.
bool prepareAndRunSExtractor(RunFlags& run, ReuseKeys& reuse, LoadedPixels& pixels,
                             const WorkFolders& folders, const MenuSettings& settings,
                             const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui);

// readSExtractorCatalogues: "r.txt", "g.txt" and "b.txt" in the window's
// private folder (sextractorCatalogueFile), each through workList (emptied after each) into sexStars of its
// channel (readSExtractorCatalog), sorted by row (sortRGBData); the program's
// folder is the working folder meanwhile. Raises OperationError when a file
// cannot be read or holds fewer than its 11 header lines
// ("The SExtractor catalogue r.txt holds 3 lines, fewer than its 11 header
// lines"); the working folder then stays the program's folder.
void readSExtractorCatalogues(Measurements& measurements, RunScratch& scratch, const WorkFolders& folders,
                              const MenuSettings& settings, const ReuseKeys& reuse);

// clearLastResults: the file fields show their ends, the previous results go
// (resetResults), workList is emptied, the busy cursor shows and "Cancel
// Download" (Button8) is disabled. Never fails.
void clearLastResults(RunFlags& run, Measurements& measurements, Results& results, RunScratch& scratch,
                      Ui& ui);

// downloadCatalogue: the answer of `chosen` on disk: NOMAD's from the
// VizieR mirrors (downloadVizier), Gaia's from the TAP services of
// addresses.gaiaTapServices (downloadGaia); it writes what the download
// writes (run.downloadCancel, reuse.answerFile and reuse.lastDownloadKey,
// catalogue.dataFileName). False as they report.
bool downloadCatalogue(RunFlags& run, ReuseKeys& reuse, CatalogueStars& catalogue, const WorkFolders& folders,
                       const MenuSettings& settings, const SiteAddresses& addresses, const PlateModel& plate,
                       Ui& ui, PhotometryCatalogue chosen);

// readCatalogueStars: the answer of `chosen` on disk into catalogStars,
// with what the parse writes beside them (the channels' pixels released
// unless kept, minStarValue, the colour windows, starsCatalogue, for NOMAD
// the NOMAD factors): loadAladinData for NOMAD; loadGaiaData for Gaia, the
// positions carried to the images' epoch (imageEpoch); then workList
// emptied whatever the outcome. False when no star was accepted (reported
// by the parser).
bool readCatalogueStars(LoadedPixels& pixels, CatalogueStars& catalogue, Results& results,
                        RunScratch& scratch, const WorkFolders& folders, const ReuseKeys& reuse,
                        const ChosenImages& images, Ui& ui, PhotometryCatalogue chosen);

// loadChannelPixels: the red, green and blue pixels by the loader of fileType
// (loadAllImageDataByFormat: unsigned 16-bit, 32-bit float, 32-bit integer,
// signed 16-bit, and the formats read through cfitsio), then each channel's
// saturation level (findSaturationLevels); or the same load made while the
// SExtractor runs worked (takePreloadedChannels, sextractor/channel_preload.h)
// when it loaded these very images. False as the loader reports; for code 0
// (image selection accepts none) after the message of the formats Vellumar
// reads.
bool loadChannelPixels(ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                       const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui);

// measureBackground: with "Use Local Background" (PhotometricMethod 1) the
// background grid (createGrids) and its levels (getBackGroundLevel); nothing
// for "Star Centers Only". False when the levels failed (reported).
bool measureBackground(RunFlags& run, Measurements& measurements, const MenuSettings& settings,
                       const ChosenImages& images, const LoadedPixels& pixels, const PlateModel& plate,
                       Ui& ui);

// fillStarTable: the star table from the located stars: SExtractor's
// detections for the SExtractor methods (SExtractorFillGrid), the Classic
// aperture photometry at ApertureSize otherwise (fillGrid). A fill without a
// usable star gives false after the "no useful stars" advice, or, when it
// left stars out as saturated, after "All <n> star(s) bright enough to
// measure are saturated: their light is clipped," / "so their colour cannot
// be measured." / "" / "Try fainter magnitude limits (larger Magnitude
// Min/Max values)."; a Classic fill stopped by a failed pixel read
// (reported, pixelReadError set) gives true, so the run goes on with the
// rows written.
bool fillStarTable(RunFlags& run, Measurements& measurements, Results& results, const MenuSettings& settings,
                   const ChosenImages& images, const LoadedPixels& pixels, const CatalogueStars& catalogue,
                   Ui& ui);

// showCalibration: the factors and statistics from the table
// (computeCalibration), the normal cursor, the method's name, starsUsed as
// "N star(s) used." or "N star(s) used, M saturated." with "Remove
// Outliers" (Button7) enabled for more than one star (showStarsUsed), the
// catalogue's name (showResultCatalogue), and nomadBtn enabled for NOMAD's
// stars, disabled for Gaia's; resultFileSet := the chosen files. False after
// "Calibration calculation failed" when the factors could not be computed,
// and false when no star was used (no factors are shown).
bool showCalibration(Results& results, const MenuSettings& settings, const CatalogueStars& catalogue,
                     const Measurements& measurements, Ui& ui);

}  // namespace vellumar
