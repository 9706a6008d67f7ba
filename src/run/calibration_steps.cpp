#include "run/calibration_steps.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "calibration/colour_factors.h"
#include "catalogue/catalogue_download.h"
#include "catalogue/gaia_download.h"
#include "catalogue/gaia_parser.h"
#include "catalogue/nomad_parser.h"
#include "core/calibration_state.h"
#include "core/common_messages.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "core/text_lines.h"
#include "fits/fits_header.h"
#include "fits/pixel_format.h"
#include "fits/pixel_loading.h"
#include "fits/saturation.h"
#include "photometry/background.h"
#include "photometry/star_table.h"
#include "run/catalogue_choice.h"
#include "selection/image_selection.h"
#include "sextractor/channel_preload.h"
#include "sextractor/sextractor_catalog.h"
#include "sextractor/sextractor_run.h"

namespace vellumar {

namespace {

// Restores the working folder when the catalogues have been read. An error
// while reading leaves the program's folder as the working folder.
class ScopedWorkingFolder {
 public:
  explicit ScopedWorkingFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  void restore() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// Lines 0 to 10 of a SExtractor catalogue are its header.
constexpr size_t catalogueHeaderLines = 11;

}  // namespace

bool checkChosenFiles(const MenuSettings& settings, const ChosenImages& images, Ui& ui) {
  for (int slot = redIndex; slot <= wcsIndex; ++slot) {
    if (slot == wcsIndex && usingRedFile(settings, ui)) continue;
    if (chosenFileUnchanged(images, slot)) continue;
    std::string name = slot == wcsIndex ? "The " + ui.text(Control::Label28) : slotImageName(slot);
    ui.showMessage(changedFileText(name, images.imageInfo[slot].fileName));
    return false;
  }
  return true;
}

bool checkBitsPerPixel(const ChosenImages& images, Ui& ui) {
  if (images.fileTypes[greenIndex] == images.fileTypes[redIndex] &&
      images.fileTypes[blueIndex] == images.fileTypes[redIndex]) {
    return true;
  }
  ui.showMessage("Bits/Pixel does not match in the three RGB files. ");
  return false;
}

bool checkChannelFiles(const MenuSettings& settings, const ChosenImages& images, Ui& ui) {
  struct Image {
    int slot;
    const char* name;
  };
  std::vector<Image> chosen = {{redIndex, "Red"}, {greenIndex, "Green"}, {blueIndex, "Blue"}};
  // The SExtractor runs detect the stars on the plate-solved ("Sum") image.
  if (sextractorMethodInForce(settings)) chosen.push_back({wcsIndex, "Sum"});
  for (const Image& image : chosen) {
    const std::string& path = images.imageInfo[image.slot].fileName;
    if (path.empty()) {
      ui.showMessage(std::string("No ") + image.name + " image is chosen: double-click the " + image.name +
                     " field and choose one.");
      return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      ui.showMessage(std::string("The ") + image.name + " image cannot be found: \"" + path + "\".");
      return false;
    }
  }
  return true;
}

bool prepareAndRunSExtractor(RunFlags& run, ReuseKeys& reuse, LoadedPixels& pixels,
                             const WorkFolders& folders, const MenuSettings& settings,
                             const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui) {
  // A bad or empty field is found now, not after the SExtractor runs: those
  // the chosen catalogue's parser reads.
  const bool typedSettingsValid =
      settings.catalogue == PhotometryCatalogue::gaia ? checkGaiaTypedSettings(ui) : checkTypedSettings(ui);
  if (!typedSettingsValid) return false;
  // The catalogues on disk are taken over only for the same files, and only
  // as this window's last runs left them (another window or script working
  // in the same folder may have written its own since).
  if (sextractorRunKey(measuring, ui) == reuse.sexFileSet && sextractorCataloguesUnchanged(reuse))
    return true;
  // SExtractor measures PixInsight's 32-bit floating-point data through
  // copies scaled to the 16-bit range; PixInsight's 32-bit integer data it
  // cannot take.
  if (images.fileType == formatFloat32) {
    if (isPixInsight(images, ui) && !copyTimes40k(folders, images, ui)) return false;
  } else if (images.fileType == formatInteger32) {
    if (isPixInsight(images, ui)) {
      showPixInsightIntegerMessage(ui);
      return false;
    }
  }
  return runSExtractor(run, reuse, pixels, folders, measuring, images, ui);
}

void readSExtractorCatalogues(Measurements& measurements, RunScratch& scratch, const WorkFolders& folders,
                              const MenuSettings& settings, const ReuseKeys& reuse) {
  ScopedWorkingFolder folder(folders.programFolder);
  scratch.workList.clear();
  const char* files[] = {"", "r.txt", "g.txt", "b.txt"};
  for (int c = redIndex; c <= blueIndex; ++c) {
    measurements.sexStars[c].clear();
    readTextLines(sextractorCatalogueFile(reuse, c), scratch.workList);
    if (scratch.workList.size() < catalogueHeaderLines) {
      throw OperationError(std::string("The SExtractor catalogue ") + files[c] + " holds " +
                           std::to_string(scratch.workList.size()) +
                           " lines, fewer than its 11 header lines");
    }
    measurements.sexStars[c].resize(scratch.workList.size() - catalogueHeaderLines);
    readSExtractorCatalog(measurements, settings, scratch, c);
    sortRGBData(measurements.sexStars[c]);
    scratch.workList.clear();
  }
  folder.restore();
}

void clearLastResults(RunFlags& run, Measurements& measurements, Results& results, RunScratch& scratch,
                      Ui& ui) {
  showFileNameEnds(ui);
  resetResults(run, measurements, results, ui);
  scratch.workList.clear();
  // The SExtractor runs before this may have shown the normal cursor.
  ui.setBusyCursor(true);
  ui.setEnabled(Control::Button8, false);
}

bool downloadCatalogue(RunFlags& run, ReuseKeys& reuse, CatalogueStars& catalogue, const WorkFolders& folders,
                       const MenuSettings& settings, const SiteAddresses& addresses, const PlateModel& plate,
                       Ui& ui, PhotometryCatalogue chosen) {
  if (chosen == PhotometryCatalogue::gaia)
    return downloadGaia(run, reuse, catalogue, folders, settings, plate, ui, addresses.gaiaTapServices);
  return downloadVizier(run, reuse, catalogue, folders, settings, addresses, plate, ui);
}

bool readCatalogueStars(LoadedPixels& pixels, CatalogueStars& catalogue, Results& results,
                        RunScratch& scratch, const WorkFolders& folders, const ReuseKeys& reuse,
                        const ChosenImages& images, Ui& ui, PhotometryCatalogue chosen) {
  bool parsed =
      chosen == PhotometryCatalogue::gaia
          ? loadGaiaData(pixels, catalogue, results, scratch, folders, reuse, ui, imageEpoch(images))
          : loadAladinData(pixels, catalogue, results, scratch, folders, reuse, ui);
  // The answer's lines are the largest thing in memory before the pixels.
  scratch.workList.clear();
  return parsed;
}

bool loadChannelPixels(ReuseKeys& reuse, LoadedPixels& pixels, const WorkFolders& folders,
                       const MeasurementSettings& measuring, const ChosenImages& images, Ui& ui) {
  // Image selection accepts no file of code 0; say so rather than stop
  // without a word should one reach the run.
  if (images.fileType == formatUnsupported) {
    showUnsupportedFormatMessage(ui);
    return false;
  }
  // The SExtractor runs may have had them loaded while they worked.
  if (takePreloadedChannels(reuse, pixels, images, ui)) return true;
  if (!loadAllImageDataByFormat(reuse, pixels, folders, images, ui)) return false;
  findSaturationLevels(pixels, measuring, images,
                       images.fileType == formatFloat32 && isPixInsight(images, ui));
  return true;
}

bool measureBackground(RunFlags& run, Measurements& measurements, const MenuSettings& settings,
                       const ChosenImages& images, const LoadedPixels& pixels, const PlateModel& plate,
                       Ui& ui) {
  if (settings.PhotometricMethod != localBackground) return true;
  // A grid that could not be laid out has reported itself; the levels then
  // fail on the grid's absence and end the run.
  createGrids(measurements, settings, images, plate, ui);
  return getBackGroundLevel(run, measurements, settings, images, pixels, ui);
}

bool fillStarTable(RunFlags& run, Measurements& measurements, Results& results, const MenuSettings& settings,
                   const ChosenImages& images, const LoadedPixels& pixels, const CatalogueStars& catalogue,
                   Ui& ui) {
  if (sextractorMethodInForce(settings)) {
    if (SExtractorFillGrid(measurements, results, images, pixels, catalogue, ui)) return true;
  } else if (fillGrid(run, measurements, results, settings, images, pixels, catalogue, ui,
                      settings.ApertureSize) ||
             run.pixelReadError) {
    return true;
  }
  if (measurements.saturatedStarCount > 0) {
    ui.showMessage("All " + std::to_string(measurements.saturatedStarCount) +
                   " star(s) bright enough to measure are saturated: their light is clipped,\n"
                   "so their colour cannot be measured.\n"
                   "\n"
                   "Try fainter magnitude limits (larger Magnitude Min/Max values).");
  } else {
    showNoUsefulStars(ui);
  }
  return false;
}

bool showCalibration(Results& results, const MenuSettings& settings, const CatalogueStars& catalogue,
                     const Measurements& measurements, Ui& ui) {
  if (!computeCalibration(results, ui)) {
    ui.showMessage("Calibration calculation failed");
    return false;
  }
  ui.setBusyCursor(false);
  showMethodName(settings, ui);
  showStarsUsed(measurements, results, ui);
  showResultCatalogue(catalogue, ui);
  // The NOMAD constants are no part of a Gaia result.
  ui.setEnabled(Control::nomadBtn, nomadAdjustmentApplies(catalogue));
  // Factors are shown only when at least one star was used.
  if (results.starsUsedCount <= 0) return false;
  results.resultFileSet = fileSetKey(ui);
  return true;
}

}  // namespace vellumar
