// The SExtractor runs of the two SExtractor methods: one run per colour
// channel in dual-image mode, the WCS ("Sum") image detecting and the
// channel's image measuring, each writing its catalogue ("r.txt", "g.txt",
// "b.txt") into the program's folder.
#pragma once

#include <filesystem>
#include <string>

#include "core/calibration_state.h"
#include "sextractor/image_paths.h"
#include "core/ui.h"

namespace vellumar {

// The row-reversed copy of the detection image made for mirrored colour
// images, in the program's folder; deleted at close like the other copies.
inline constexpr const char* flippedDetectionName = "wcs_flip_vell.FIT";

// Runs SExtractor on the red, green and blue images in turn, from the
// program's folder as working folder:
//   extract <detection>,<measurement> -CATALOG_NAME r.txt -SATUR_LEVEL <level>
//           [-PIXEL_SCALE 1 -SEEING_FWHM <fwhm>]       (g.txt, b.txt)
// The detection image is the Edit5 file; with "Flip The RGB Data Vertically"
// ticked a copy of it with its rows reversed (flippedDetectionName), so that
// detection and measurement lie in one frame. Each measurement image is the
// Edit1, Edit2, Edit3 file, or the scaled copy named in tempFileNames for
// PixInsight 32-bit floating-point data. A path SExtractor cannot take is
// replaced by a copy in the program's folder ("wcs_temp_vell.FIT",
// "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT"), see
// usableImagePath. SATUR_LEVEL is saturationLevelSetting or the largest value
// of the detection image's format (fileSaturationLevel); SEEING_FWHM the
// stars' width from a first pass on the detection image alone
// (seeingFromCatalogue), left out when that pass finds too few clean stars.
// Before the runs the launcher and configuration are provided
// (ensureSExtractorSetup) and the three catalogues of earlier runs deleted.
//
// Clears sexCancel, then polls it between the runs (the progress panel's
// Cancel button and Esc set it while window messages run). Shows
// progressPanel with ProgressBar1 at 1, 2, 3 and the progressLabel texts
// "Running SExtractor on Red file" (Green, Blue) while it works.
//
// True when the three runs ended and left the three catalogues; then
// sexFileSet becomes sextractorRunKey. False, with sexFileSet unchanged,
// after one of these messages: "Could not execute extract (SExtractor)" (the
// launcher, or the SExtractor it starts, could not be started; no further
// run), "SExtractor canceled by user", "SExtractor failed for the Red image."
// (Green, Blue: the first missing catalogue) followed by the three-line
// advice to check the paths. A run that ends with a non-zero exit status has
// its catalogue deleted, so it counts as missing. The working folder is
// restored and the panel hidden on every path; other errors (a failed copy,
// a failed wait) are raised to the caller.
bool runSExtractor(CalibrationState& state, Ui& ui);

// Deletes "r.txt", "g.txt" and "b.txt" in the working folder; a missing file
// is not an error. False after showing the error with
// "... in procedure clearSExtractorFiles." when one cannot be deleted.
bool clearSExtractorFiles(Ui& ui);

// True when "r.txt", "g.txt" and "b.txt" all exist in the working folder;
// otherwise shows "SExtractor failed for the " followed by "Red image.",
// "Green image." or "Blue image." for the first missing one and gives false.
// An error shows its text with "... in procedure SExtractorFilesOK.".
bool SExtractorFilesOK(Ui& ui);

// One channel's run (redIndex..blueIndex) with the working folder already
// the program's folder: the channel's measurement image (or its copy, made
// here) against `detection`, writing "r.txt", "g.txt" or "b.txt". False when
// SExtractor could not be started; true when it ran, its catalogue deleted
// when it failed. Paths in fields are taken from startFolder when relative.
bool runSExtractorChannel(CalibrationState& state, Ui& ui, int channel, const std::string& detection,
                          const SExtractorSettings& settings, const std::filesystem::path& startFolder);

// The key of the catalogues a set of runs leaves: fileSetKey, marked when
// "Flip The RGB Data Vertically" is ticked (the catalogues then lie in the
// mirrored frame). Equal keys let a calibration re-use the catalogues.
std::string sextractorRunKey(const Ui& ui);

// The Cancel button of the progress panel (also reached by Esc): asks the
// SExtractor runs to stop after the current one.
void Button4Click(CalibrationState& state);

}  // namespace vellumar
