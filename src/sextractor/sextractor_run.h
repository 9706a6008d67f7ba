// The SExtractor runs of the two SExtractor methods: one run per colour
// channel in dual-image mode, the WCS ("Sum") image detecting and the
// channel's image measuring, each writing its catalogue ("r.txt", "g.txt",
// "b.txt") into a private folder of the window (sextractorFolder) inside the
// program's folder.
#pragma once

#include <filesystem>
#include <string>

#include "core/state/chosen_images.h"
#include "core/state/loaded_pixels.h"
#include "core/state/measurement_settings.h"
#include "core/state/reuse_keys.h"
#include "core/state/run_flags.h"
#include "core/state/work_folders.h"
#include "core/ui.h"
#include "sextractor/image_paths.h"
#include "sextractor/measurement_images.h"

namespace vellumar {

// The row-reversed copy of the detection image made for mirrored colour
// images, in the program's folder; deleted at close like the other copies.
inline constexpr const char* flippedDetectionName = "wcs_flip_vell.FIT";

// runSExtractor: runs SExtractor on the red, green and blue images
// (sextractorCommandLine), in the program's folder as working folder, as
// many of the three runs at once as there are processors (one after the
// other on one), all three at once when the user set the seeing
// (seeingFwhmSetting) or the detection image gives it (seeingFromImage),
// after a first SExtractor pass on the detection image alone otherwise.
//   Reads:  the file fields Edit5 (detection) and Edit1, Edit2, Edit3
//           (measurement), or tempFileNames for PixInsight 32-bit float data
//           (fileType, isPixInsight), or the mono copies of planes of colour
//           images, images in an extension or tile-compressed, formats
//           beyond the first four and normalised floats
//           (prepareSExtractorImages, measurement_images.h: a colour image
//           in the Sum field detects as the mean copy of its planes, and
//           with a plate solution without pixels the red image detects);
//           imageLayouts; flipForPixInsight; programFolder,
//           shippedFolder; saturationLevelSetting, else the largest value of
//           each image's format, for SATUR_LEVEL in that image's units: the
//           detection image's for the seeing pass (wcsFileType,
//           imageInfo[wcsIndex].bzero, physicalSaturationLevel), each
//           measurement image's for its channel's run (SExtractor compares
//           the level with the measurement image's values: 65000 for the
//           PixInsight copies, the loaded full scale for the mono copies,
//           the physical one for files measured as they are); sexCancel
//           while SExtractor works (the progress panel's Cancel button and
//           Esc set it while window messages run, about every 20 ms): it
//           stops every run still working, deletes its unfinished catalogue
//           and starts no other.
//   Writes: sexCancel := false at the start; the loaded pixels, their
//           saturation levels and pixelFileSet as prepareSExtractorImages
//           loads them for the copies; when it wrote no copy of a channel
//           (and for data other than 32-bit floats), pixels.preload := the
//           channels' load for the run's next steps on a worker thread
//           while the channels' runs work (startChannelPreload), ended and
//           dropped again when the runs do not all end well; sextractorFolder := a fresh
//           private folder "sextractor-XXXXXX" (mode 0700) in the program's
//           folder, the earlier one removed with the catalogues of earlier
//           runs, and so are the folders of killed runs
//           (PrivateFolder::removeAbandoned); sexFileSet := the
//           sextractorRunKey of the start and sextractorCatalogueFiles :=
//           the three catalogues as they are, after a complete run. In the
//           private folder: the three catalogues and the first pass's
//           "seeing.txt" (removed once read), so no link planted in the
//           program's folder is ever written through. In the program's
//           folder: the launcher and configuration where missing
//           (ensureSExtractorSetup); copies of images whose paths SExtractor
//           cannot take (usableImagePath: "wcs_temp_vell.FIT",
//           "rFlux_temp_vell.FIT", ...); with "Flip The RGB Data Vertically"
//           ticked the row-reversed detection image flippedDetectionName, so
//           that detection and measurement lie in one frame. SEEING_FWHM
//           (with PIXEL_SCALE 1) is seeingFwhmSetting when the user set one;
//           otherwise the width seeingFromImage measures on the detection
//           image (unsaturated stars by its SATUR_LEVEL; three decimals); either
//           way the channels' runs start at once with no first pass. When
//           the image gives no width (too few bright unsaturated stars) it
//           comes from the first pass (seeingFromCatalogue, three decimals),
//           left out (the width in default.sex stands) when that pass finds
//           too few clean stars, and also, after the message "The stars'
//           width could not be measured: <cause>.\nSExtractor scores the
//           stars against the width in its configuration (SEEING_FWHM in
//           default.sex).", when it cannot measure: no catalogue written
//           (the cause "seeing.param is missing from "<folder>"" when it
//           is), or one without FLUX_AUTO, FLUX_RADIUS and FLAGS. Shows
//           progressPanel: the
//           first pass and the red run show ProgressBar1 at 1 and
//           progressLabel "Running SExtractor on Red file", the green and
//           blue runs' starts move it to 2 and 3 ("... Green file",
//           "... Blue file").
//   Returns: true when the three runs ended and left the three catalogues;
//            a run that ends with a non-zero exit status has its catalogue
//            deleted, so it counts as missing.
//   Fails:  false, sexFileSet unchanged, after "Could not execute extract
//           (SExtractor)" (the launcher, or the SExtractor it starts, could
//           not be started; the other runs are stopped, no further one
//           starts), "SExtractor canceled by user", or "SExtractor failed for
//           the Red image." (Green, Blue: the first missing catalogue)
//           followed by the three-line advice to check the paths. The
//           working folder is restored and the panel hidden on every path;
//           other errors (a failed copy, a failed wait) stop the runs still
//           working and are raised to the caller.
bool runSExtractor(RunFlags& run, ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                   const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui);

// clearSExtractorFiles: deletes "r.txt", "g.txt" and "b.txt" in `folder`
// (from the working folder); a missing file is not an error. Fails: "... in
// procedure clearSExtractorFiles." after the error's text, false.
bool clearSExtractorFiles(Ui& ui, const std::string& folder);

// SExtractorFilesOK: true when "r.txt", "g.txt" and "b.txt" all exist in
// `folder` (from the working folder); otherwise shows "SExtractor failed for
// the Red image." (Green, Blue) for the first missing one and gives false.
// Fails: "... in procedure SExtractorFilesOK." after the error's text, false.
bool SExtractorFilesOK(Ui& ui, const std::string& folder);

// sextractorCatalogueFile: the catalogue of a channel (redIndex..blueIndex)
// in the window's private folder. Raises OperationError when no SExtractor
// runs made one ("No SExtractor catalogues were made in this window").
std::filesystem::path sextractorCatalogueFile(const ReuseKeys& reuse, int channel);

// sextractorChannelCommandLine: the command line of one channel's run
// (redIndex..blueIndex), the working folder already the program's folder:
// the channel's measurement image (its copy named in `copies` when
// prepareSExtractorImages wrote one, or a copy made here) against
// `detection`, writing "r.txt", "g.txt" or "b.txt" in sextractorFolder
// ("sextractor-XXXXXX/r.txt"; the bare name when there is none). A relative
// path in a
// field names a file from startFolder.
//   Fails: the copy's filesystem_error.
std::string sextractorChannelCommandLine(const MeasurementSettings& measuring, const ReuseKeys& reuse,
                                         const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                                         int channel, const std::string& detection,
                                         const SExtractorSettings& settings,
                                         const std::filesystem::path& startFolder,
                                         const SExtractorImages& copies = {});

// sextractorRunKey: the key of the catalogues a set of runs leaves:
// fileSetKey, marked when "Flip The RGB Data Vertically" is ticked (the
// catalogues then lie in the mirrored frame) and with the seeingFwhmSetting
// when the user set one (the catalogues' star scores depend on it). Equal
// keys let a calibration re-use the catalogues.
std::string sextractorRunKey(const MeasurementSettings& measuring, const Ui& ui);

// sextractorCataloguesUnchanged: whether SExtractor's catalogues on disk are
// this window's.
//   Reads:  sextractorCatalogueFiles; "r.txt", "g.txt", "b.txt" in the
//           window's private folder (sextractorFolder).
//   Gives:  true when each is as the last complete runSExtractor left it, or
//           gone (reading them then reports it); false when one was written
//           since, by another window or script working in the same folder.
//   Fails:  never.
bool sextractorCataloguesUnchanged(const ReuseKeys& reuse);

// cancelSExtractorRuns (the Cancel button Button4 of the progress panel, also
// reached by Esc): sexCancel := true, so that the runs stop.
void cancelSExtractorRuns(RunFlags& run);

}  // namespace vellumar
