#include "sextractor/sextractor_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/calibration_state.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/file_identity.h"
#include "core/parallel_work.h"
#include "core/process_launch.h"
#include "fits/flipped_copy.h"
#include "fits/pixel_format.h"
#include "fits/saturation.h"
#include "sextractor/channel_preload.h"
#include "sextractor/image_paths.h"
#include "sextractor/image_seeing.h"
#include "sextractor/measurement_images.h"
#include "sextractor/seeing_estimate.h"
#include "sextractor/sextractor_setup.h"

namespace vellumar {

namespace {

namespace fs = std::filesystem;

const char* const catalogNames[] = {"", "r.txt", "g.txt", "b.txt"};
// The prefix of the runs' private folders in the program's folder.
constexpr const char* privateFolderPrefix = "sextractor-";

// A catalogue's path as the command line and the checks name it, from the
// program's folder (the working folder): "<private folder>/r.txt".
std::string catalogueInFolder(const std::string& folder, const char* name) { return folder + "/" + name; }
const char* const channelWords[] = {"", "Red", "Green", "Blue"};
const Control measurementFields[] = {Control::Form1, Control::Edit1, Control::Edit2, Control::Edit3};
const char* const copyNames[] = {"", "rFlux_temp_vell.FIT", "gFlux_temp_vell.FIT", "bFlux_temp_vell.FIT"};

constexpr const char* couldNotExecuteText = "Could not execute extract (SExtractor)";
constexpr const char* checkPathsText =
    "Check the paths and file names for\n"
    "the Sum, Red, Green and Blue images \n"
    "for spaces and special characters.";

// Works in the program's folder while the runs last and puts the working
// folder and the progress panel back however the runs end.
class RunScope {
 public:
  RunScope(const fs::path& folder, Ui& ui) : previous_(fs::current_path()), ui_(ui) {
    fs::current_path(folder);
  }
  ~RunScope() {
    ui_.setVisible(Control::progressPanel, false);
    std::error_code ec;
    fs::current_path(previous_, ec);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  // The folder the run was started from.
  const fs::path& startFolder() const { return previous_; }

 private:
  fs::path previous_;
  Ui& ui_;
};

// The image path of a file field. A relative path names a file from the
// folder the run started in, not from the program's folder SExtractor works in.
std::string fieldPath(const Ui& ui, Control field, const fs::path& startFolder) {
  std::string path = ui.text(field);
  if (path.empty() || fs::path(path).is_absolute()) return path;
  return (startFolder / path).string();
}

void advanceProgress(Ui& ui, int channel) {
  ui.setPosition(Control::ProgressBar1, ui.position(Control::ProgressBar1) + 1);
  ui.setText(Control::progressLabel, std::string("Running SExtractor on ") + channelWords[channel] + " file");
  ui.processMessages();
}

// A shell ends with these when it cannot find or run the program it is
// asked to start: the launcher ran, SExtractor itself did not.
bool programNotStarted(int exitStatus) { return exitStatus == 126 || exitStatus == 127; }

// A run that has ended with a status other than these two: it ran, and
// when it failed its catalogue is deleted, since SExtractor writes a
// header-only catalogue even when it fails (a missing or unreadable image)
// and that must not pass for a result.
void runEnded(int exitStatus, const char* catalogName) {
  if (exitStatus != 0) {
    std::error_code ec;
    fs::remove(catalogName, ec);
  }
}

// What became of a set of runs.
enum class RunsOutcome { ended, notStarted, cancelled };

// Runs the command lines that `next` gives (each with the catalogue it
// writes; an empty line when there are no more), as many at once as
// `atOnce`. `next` is asked for a line only when a run may start and Cancel
// has not been pressed. While runs work, window messages run about every
// 20 ms; Cancel (sexCancel set there) stops every run still working and
// deletes its unfinished catalogue, and so does a run that SExtractor could
// not be started for.
template <class Next>
RunsOutcome runAtOnce(const RunFlags& run, Ui& ui, unsigned atOnce, Next next) {
  struct Run {
    StartedProcess process;
    std::string catalogName;
  };
  std::vector<Run> runs;
  runs.reserve(3);
  bool more = true;
  RunsOutcome outcome = RunsOutcome::ended;
  auto working = [&] {
    unsigned count = 0;
    for (const Run& started : runs) count += started.process.running() ? 1 : 0;
    return count;
  };
  auto stopAll = [&] {
    for (Run& started : runs) {
      if (!started.process.running()) continue;
      started.process.stopProcess();
      std::error_code ec;
      fs::remove(started.catalogName, ec);
    }
  };
  for (;;) {
    while (more && working() < atOnce && !run.sexCancel) {
      std::pair<std::string, std::string> line = next();
      if (line.first.empty() || run.sexCancel) {
        more = !line.first.empty() && !run.sexCancel;
        break;
      }
      runs.push_back({StartedProcess(), line.second});
      if (startProcess(line.first, runs.back().process) != 0) {
        stopAll();
        return RunsOutcome::notStarted;
      }
    }
    if (working() == 0) break;
    std::vector<StartedProcess*> processes;
    for (Run& started : runs) processes.push_back(&started.process);
    waitForAnyEnd(processes.data(), processes.size(), std::chrono::milliseconds(20));
    for (Run& started : runs) {
      int exitStatus = 0;
      if (!started.process.ended(exitStatus)) continue;
      if (programNotStarted(exitStatus)) outcome = RunsOutcome::notStarted;
      else
        runEnded(exitStatus, started.catalogName.c_str());
    }
    if (outcome == RunsOutcome::notStarted) {
      stopAll();
      return outcome;
    }
    ui.processMessages();
    if (run.sexCancel) {
      stopAll();
      return RunsOutcome::cancelled;
    }
  }
  return run.sexCancel ? RunsOutcome::cancelled : RunsOutcome::ended;
}

// A measured width as the command line gives it: three decimals are far
// finer than the score's sensitivity.
double roundedSeeing(double fwhm) { return std::round(fwhm * 1000.0) / 1000.0; }

// Says why the first pass gave no width; the runs then go on with the width
// SExtractor's configuration holds.
void showSeeingNotMeasured(Ui& ui, const std::string& reason) {
  ui.showMessage("The stars' width could not be measured: " + reason +
                 ".\nSExtractor scores the stars against the width in its configuration (SEEING_FWHM in "
                 "default.sex).");
}

// The stars' FWHM from a first pass on the detection image alone; 0 (the
// configuration's seeing stands) when the pass finds too few clean stars,
// and, after a message saying why, when it cannot measure at all: no
// catalogue written (its parameter file missing or refused, say), or one
// without the columns the width is read from. A SExtractor that could not
// be started, or a cancel, is the caller's to report.
RunsOutcome measureSeeing(const RunFlags& run, Ui& ui, const std::string& detection,
                          SExtractorSettings& settings, const std::string& folder) {
  settings.seeingFwhm = 0.0;
  std::string workFolder = fs::current_path().string();
  workFolder.insert(workFolder.begin(), '"');
  workFolder += '"';
  const std::string checkParameters = " (check " + std::string(seeingParametersName) + " in " + workFolder + ")";
  std::error_code ec;
  const std::string seeingCatalogue = catalogueInFolder(folder, seeingCatalogName);
  std::string line = std::string("extract ") + detection + " -CATALOG_NAME " + seeingCatalogue +
                     " -CATALOG_TYPE ASCII_HEAD -PARAMETERS_NAME " + seeingParametersName;
  if (settings.saturationLevel > 0) line += " -SATUR_LEVEL " + commandLineNumber(settings.saturationLevel);
  bool asked = false;
  RunsOutcome outcome = runAtOnce(run, ui, 1, [&] {
    std::pair<std::string, std::string> next;
    if (!asked) next = {line, seeingCatalogue};
    asked = true;
    return next;
  });
  if (outcome != RunsOutcome::ended) return outcome;
  std::vector<std::string> lines;
  std::ifstream in(seeingCatalogue);
  const bool written = in.is_open();
  for (std::string text; std::getline(in, text);) lines.push_back(text);
  in.close();
  fs::remove(seeingCatalogue, ec);
  if (!written) {
    showSeeingNotMeasured(ui, fs::is_regular_file(seeingParametersName, ec)
                                  ? "SExtractor's first pass on the Sum image wrote no catalogue" + checkParameters
                                  : std::string(seeingParametersName) + " is missing from " + workFolder);
    return RunsOutcome::ended;
  }
  if (!seeingColumnsNamed(lines)) {
    showSeeingNotMeasured(ui, "the first pass's catalogue holds no FLUX_AUTO, FLUX_RADIUS and FLAGS columns" +
                                  checkParameters);
    return RunsOutcome::ended;
  }
  std::optional<double> fwhm = seeingFromCatalogue(lines);
  if (fwhm) settings.seeingFwhm = roundedSeeing(*fwhm);
  return RunsOutcome::ended;
}

// The detection image on the command line: the Sum file (or its copy, or
// the copy of a colour image or image form SExtractor cannot take), and with
// "Flip The RGB Data Vertically" a copy of it with its rows reversed, so that
// it lies in the frame of the mirrored colour images. For a plate solution
// without pixels the red image detects, already in the colour images' frame.
std::string detectionImage(Ui& ui, const fs::path& startFolder, const SExtractorImages& images) {
  const fs::path programFolder = fs::current_path();
  std::string detection =
      !images.detection.empty()
          ? images.detection
          : usableImagePath(fieldPath(ui, images.detectOnRed ? Control::Edit1 : Control::Edit5, startFolder),
                            "wcs_temp_vell.FIT", programFolder);
  if (images.detectOnRed || !ui.checked(Control::flipForPixInsight)) return detection;
  writeRowFlippedCopy(detection, programFolder / flippedDetectionName);
  return flippedDetectionName;
}

// The saturation level of the detection image: the user's setting, else the
// largest value its format holds, in the units of the image SExtractor
// reads: a copy of loaded pixels in loaded units (the setting scaled as the
// loader scales), the mean copy of a colour image in the data's own units.
SExtractorSettings detectionSettings(const MeasurementSettings& measuring, const ChosenImages& images,
                                     const LoadedPixels& pixels, Ui& ui, const SExtractorImages& copies) {
  SExtractorSettings settings;
  const bool pixInsight = images.wcsFileType == formatFloat32 && isPixInsight(images, ui);
  const std::optional<double>& setting = measuring.saturationLevelSetting;
  if (copies.detectOnRed && !copies.detection.empty()) {
    const ChannelRange& red = pixels.channelRanges[redIndex];
    const int64_t level = loadedSaturationLevel(red);
    settings.saturationLevel = setting ? *setting * red.loadedPerPhysical
                               : level == noSaturationLevel ? 1e20
                                                            : static_cast<double>(level);
  } else if (copies.detectOnRed) {
    settings.saturationLevel =
        setting ? *setting
                : fileSaturationLevel(images.fileTypes[redIndex], images.imageInfo[redIndex].bzero, false);
  } else {
    settings.saturationLevel =
        setting ? *setting
                : physicalSaturationLevel(images.imageLayouts[wcsIndex], images.wcsFileType,
                                          images.imageInfo[wcsIndex].bzero, pixInsight);
  }
  return settings;
}

// The saturation level of a channel's measurement image in its own units:
// the user's setting, else the largest value its format holds. The
// PixInsight copies hold the data times 65000; the mono copies hold loaded
// values (the setting scaled as the loader scales); a file measured as it
// is holds its physical values.
double measurementSaturationLevel(const MeasurementSettings& measuring, const ChosenImages& images,
                                  const LoadedPixels& pixels, int channel, bool pixInsightCopies,
                                  const SExtractorImages& copies) {
  const std::optional<double>& setting = measuring.saturationLevelSetting;
  if (pixInsightCopies) return setting ? *setting * 65000.0 : 65000.0;
  if (!copies.measurement[channel].empty()) {
    const ChannelRange& range = pixels.channelRanges[channel];
    if (setting) return *setting * range.loadedPerPhysical;
    const int64_t level = loadedSaturationLevel(range);
    return level == noSaturationLevel ? 1e20 : static_cast<double>(level);
  }
  if (setting) return *setting;
  return physicalSaturationLevel(images.imageLayouts[channel], images.fileTypes[channel],
                                 images.imageInfo[channel].bzero, false);
}

}  // namespace

std::string sextractorChannelCommandLine(const MeasurementSettings& measuring, const ReuseKeys& reuse,
                                         const ChosenImages& images, const LoadedPixels& pixels, Ui& ui,
                                         int channel, const std::string& detection,
                                         const SExtractorSettings& settings, const fs::path& startFolder,
                                         const SExtractorImages& copies) {
  const bool pixInsightCopies = images.fileType == formatFloat32 && isPixInsight(images, ui);
  const fs::path programFolder = fs::current_path();
  std::string measurement = pixInsightCopies ? images.tempFileNames[channel]
                            : !copies.measurement[channel].empty()
                                ? copies.measurement[channel]
                                : usableImagePath(fieldPath(ui, measurementFields[channel], startFolder),
                                                  copyNames[channel], programFolder);
  // SExtractor compares SATUR_LEVEL with the measurement image's values: the
  // level goes in that image's units.
  SExtractorSettings channelSettings = settings;
  channelSettings.saturationLevel =
      measurementSaturationLevel(measuring, images, pixels, channel, pixInsightCopies, copies);
  const std::string catalogue = reuse.sextractorFolder
                                    ? catalogueInFolder(reuse.sextractorFolder->name(), catalogNames[channel])
                                    : catalogNames[channel];
  return sextractorCommandLine(detection, measurement, catalogue, channelSettings);
}

std::string sextractorRunKey(const MeasurementSettings& measuring, const Ui& ui) {
  std::string key = fileSetKey(ui) + (ui.checked(Control::flipForPixInsight) ? "\nflipped" : "");
  // Catalogues scored against one seeing are not those of another.
  if (measuring.seeingFwhmSetting) key += "\nseeing " + commandLineNumber(*measuring.seeingFwhmSetting);
  return key;
}

bool clearSExtractorFiles(Ui& ui, const std::string& folder) {
  try {
    for (int c = redIndex; c <= blueIndex; ++c) fs::remove(catalogueInFolder(folder, catalogNames[c]));
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure clearSExtractorFiles.");
    return false;
  }
}

bool SExtractorFilesOK(Ui& ui, const std::string& folder) {
  try {
    for (int c = redIndex; c <= blueIndex; ++c) {
      if (!fs::exists(catalogueInFolder(folder, catalogNames[c]))) {
        ui.showMessage(std::string("SExtractor failed for the ") + channelWords[c] + " image.");
        return false;
      }
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in procedure SExtractorFilesOK.");
    return false;
  }
}

std::filesystem::path sextractorCatalogueFile(const ReuseKeys& reuse, int channel) {
  if (!reuse.sextractorFolder) throw OperationError("No SExtractor catalogues were made in this window");
  return reuse.sextractorFolder->path() / catalogNames[channel];
}

void cancelSExtractorRuns(RunFlags& run) { run.sexCancel = true; }

bool sextractorCataloguesUnchanged(const ReuseKeys& reuse) {
  if (!reuse.sextractorFolder) return true;  // none made: reading them reports it
  for (int c = redIndex; c <= blueIndex; ++c) {
    fs::path catalogue = sextractorCatalogueFile(reuse, c);
    std::optional<FileIdentity> now = fileIdentity(catalogue);
    std::error_code ec;
    if (!now && !fs::exists(fs::symlink_status(catalogue, ec))) continue;
    if (!now || !reuse.sextractorCatalogueFiles[c] || !(*now == *reuse.sextractorCatalogueFiles[c]))
      return false;
  }
  return true;
}

bool runSExtractor(RunFlags& run, ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                   const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui) {
  run.sexCancel = false;
  ui.setBusyCursor(true);
  // The catalogues belong to the files chosen now, even when another file
  // is chosen while the runs let the window work.
  const std::string filesMeasured = sextractorRunKey(measuring, ui);

  ensureSExtractorSetup(folders);
  const fs::path programFolder = fs::absolute(folders.programFolder);
  RunScope scope(programFolder, ui);
  // SExtractor writes into a fresh folder of this window's own: nobody can
  // have put a link at a catalogue's name there. The catalogues of earlier
  // runs go with the folder they lie in, and so do the folders of runs that
  // were killed.
  reuse.sextractorFolder.reset();
  PrivateFolder::removeAbandoned(programFolder, privateFolderPrefix);
  reuse.sextractorFolder = PrivateFolder::create(programFolder, privateFolderPrefix);
  const std::string catalogueFolder = reuse.sextractorFolder->name();
  if (!clearSExtractorFiles(ui, catalogueFolder)) {
    ui.setBusyCursor(false);
    return false;
  }
  // PixInsight floating-point data are measured on the scaled copies the run
  // wrote before (copyTimes40k); planes of colour images, other image forms
  // and formats, and normalised data on copies written now.
  SExtractorImages copies;
  if (!prepareSExtractorImages(reuse, pixels, folders, measuring, images, ui,
                               images.fileType == formatFloat32 && isPixInsight(images, ui), programFolder,
                               copies)) {
    ui.setBusyCursor(false);
    return false;
  }

  ui.setText(Control::progressLabel, "");
  ui.setVisible(Control::progressPanel, true);
  ui.setPosition(Control::ProgressBar1, 0);
  advanceProgress(ui, redIndex);

  RunsOutcome outcome = RunsOutcome::cancelled;
  if (!run.sexCancel) {
    const fs::path& start = scope.startFolder();
    const std::string detection = detectionImage(ui, start, copies);
    SExtractorSettings settings = detectionSettings(measuring, images, pixels, ui, copies);
    // A seeing the user set, or the one measured on the detection image
    // itself (within milliseconds), needs no first pass: the channels' runs
    // start at once. An image with too few stars to measure has SExtractor
    // measure it first.
    std::optional<double> measured;
    if (measuring.seeingFwhmSetting) {
      settings.seeingFwhm = *measuring.seeingFwhmSetting;
      outcome = RunsOutcome::ended;
    } else if ((measured = seeingFromImage(detection, settings.saturationLevel))) {
      settings.seeingFwhm = roundedSeeing(*measured);
      outcome = RunsOutcome::ended;
    } else {
      outcome = measureSeeing(run, ui, detection, settings, catalogueFolder);
    }
    // While the runs work, a worker thread loads the channels for the run's
    // next steps, unless the copies SExtractor measures were loaded for.
    const bool copiesLoaded = images.fileType == formatFloat32 ||
                              std::any_of(copies.measurement.begin(), copies.measurement.end(),
                                          [](const std::string& copy) { return !copy.empty(); });
    if (outcome == RunsOutcome::ended && !copiesLoaded) startChannelPreload(pixels, folders, measuring, images, ui);
    // The three channels' runs, as many at once as there are processors;
    // each start moves the progress panel on as the runs one after the
    // other did.
    int channel = redIndex;
    if (outcome == RunsOutcome::ended)
      outcome = runAtOnce(run, ui, std::min(3u, usableCores()), [&] {
        std::pair<std::string, std::string> next;
        if (channel > blueIndex) return next;
        if (channel != redIndex) advanceProgress(ui, channel);
        if (run.sexCancel) return next;
        next = {sextractorChannelCommandLine(measuring, reuse, images, pixels, ui, channel, detection,
                                             settings, start, copies),
                catalogueInFolder(catalogueFolder, catalogNames[channel])};
        ++channel;
        return next;
      });
  }
  const bool launched = outcome != RunsOutcome::notStarted;
  // Runs that did not all end leave nothing to load for.
  if (outcome != RunsOutcome::ended || run.sexCancel) dropChannelPreload(pixels);

  ui.setVisible(Control::progressPanel, false);
  ui.setBusyCursor(false);
  ui.processMessages();

  if (!launched) {
    // Not a question of paths: the program itself is not there to run.
    ui.showMessage(couldNotExecuteText);
    return false;
  }
  if (run.sexCancel) {
    ui.showMessage("SExtractor canceled by user");
    ui.processMessages();
    return false;
  }
  bool result = SExtractorFilesOK(ui, catalogueFolder);
  if (result) {
    reuse.sexFileSet = filesMeasured;
    for (int c = redIndex; c <= blueIndex; ++c)
      reuse.sextractorCatalogueFiles[c] = fileIdentity(sextractorCatalogueFile(reuse, c));
  } else {
    dropChannelPreload(pixels);
    ui.showMessage(checkPathsText);
  }
  ui.processMessages();
  return result;
}

}  // namespace vellumar
