#include "run/calibrated_images.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <memory>
#include <optional>
#include <vector>

#include "catalogue/catalogue_name.h"
#include "core/busy_cursor.h"
#include "core/errors.h"
#include "core/file_replace.h"
#include "core/number_text.h"
#include "core/parallel_work.h"
#include "fits/float_planes.h"
#include "fits/header_cards.h"
#include "fits/header_editing.h"
#include "run/calibrated_channels.h"
#include "run/calibration_steps.h"
#include "run/catalogue_choice.h"
#include "run/result_commands.h"

namespace vellumar {

namespace {

constexpr const char* programVersion = "1.0";
// Entry 0 is blank so that the file number 1..3 picks the plane's name directly.
const char* const planeNames[] = {"", "Red", "Green", "Blue"};

// Refuses a second command while a run lets window messages run, as the
// run itself refuses a second run.
bool busy(const RunFlags& run) { return run.runInProgress; }

std::string twoDecimalText(double value) { return std::string(trimBlanks(formatFixed(value, 4, 2))); }

// A level in the data's own units, shortest form ("1000", "0.0153846").
std::string levelText(float value) {
  char buffer[32];
  // to_chars writes no terminating zero, so the text is built from the range up to `end`.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : "?";
}

// NAXISn (or another whole-number keyword) of a kept header, 0 when absent.
int headerAxis(const std::vector<std::string>& header, const char* keyword) {
  // The first matching card decides. A value that is not an integer gives 0, as an absent card
  // does, and so cannot match the size of a real image.
  for (const std::string& card : header)
    if (cardKeywordIs(card, keyword)) return parseInteger(cardValueToken(card)).value_or(0);
  return 0;
}

// Whether the WCS image's plate solution is for an image of the red one's
// size: its NAXIS1 and NAXIS2; for a header-only solution (no pixels, a
// ".wcs" file) without them, IMAGEW and IMAGEH, or the red image's size when
// it names none (the solution was taken for the red image's size).
bool solutionFitsRed(const ChosenImages& images, const std::vector<std::string>& wcsHeader,
                     const FloatPlane& red) {
  int width = headerAxis(wcsHeader, "NAXIS1");
  int height = headerAxis(wcsHeader, "NAXIS2");
  const ImageLayout& layout = images.imageLayouts[wcsIndex];
  if (layout.known && layout.hdu == 0 && (width <= 0 || height <= 0)) {
    width = headerAxis(wcsHeader, "IMAGEW");
    height = headerAxis(wcsHeader, "IMAGEH");
    if (width <= 0 || height <= 0) return true;
  }
  return width == red.width && height == red.height;
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The cards are kept apart from the history because each output file adjusts its own copy of them
// for FILTER, while the history is the same in all four.
struct Header {
  std::vector<std::string> cards;
  std::vector<std::string> history;
};

// The red image's cards with the plate solution in force, and the history
// of the calibration.
Header calibratedHeader(const ChosenImages& images, const CatalogueStars& catalogue, const Results& results,
                        const Ui& ui, const CalibratedChannels& channels) {
  Header header;
  const auto& redHeader = images.fitsHeaders[redIndex];
  header.cards = carriedCards(redHeader ? *redHeader : std::vector<std::string>{});

  std::string solutionNote =
      holdsPlateSolutionKeywords(header.cards) ? "Plate solution: the red image's own" : "No plate solution";
  const auto& wcsHeader = images.fitsHeaders[wcsIndex];
  const FloatPlane& red = channels.planes[redIndex];
  bool usingRed = ui.text(Control::Edit5) == "Using Red File";
  if (!usingRed && wcsHeader && solutionFitsRed(images, *wcsHeader, red)) {
    std::vector<std::string> solution = carriedCards(*wcsHeader);
    solutionNote = "Plate solution from " + fileName(images.imageInfo[wcsIndex].fileName);
    if (ui.checked(Control::flipForPixInsight)) {
      std::vector<std::string> onlySolution;
      for (const std::string& card : solution)
        if (isPlateSolutionKeyword(cardKeyword(card))) onlySolution.push_back(card);
      std::optional<std::vector<std::string>> mirrored = mirroredPlateSolution(onlySolution, red.height);
      if (mirrored) {
        solution = *mirrored;
        solutionNote += ", rows mirrored as the colour data are";
      } else {
        solution.clear();
        solutionNote = "No plate solution: that of " + fileName(images.imageInfo[wcsIndex].fileName) +
                       " cannot be mirrored to the flipped colour data";
      }
    }
    header.cards = withPlateSolutionOf(header.cards, solution);
  }

  bool nomadOn = ui.text(Control::nomadBtn) == "Turn NOMAD Adj OFF";
  const auto& f = channels.factor;
  header.history = {
      "Colour-calibrated by Vellumar " + std::string(programVersion),
      "Method: " + ui.text(Control::Label33),
      "Factors in force: red " + twoDecimalText(f[redIndex]) + ", green " + twoDecimalText(f[greenIndex]) +
          ", blue " + twoDecimalText(f[blueIndex]),
      "Stars used: " + std::to_string(results.starsUsedCount),
      "Catalogue: " + photometryCatalogueName(catalogue),
      "Sky levels: red " + levelText(channels.sky[redIndex]) + ", green " +
          levelText(channels.sky[greenIndex]) + ", blue " + levelText(channels.sky[blueIndex]),
      "(" + channels.skyMethod + ")",
      "Each plane = (channel - its sky level) * its factor + " + levelText(channels.commonLevel),
      "Channels: red " + fileName(images.imageInfo[redIndex].fileName) + ", green " +
          fileName(images.imageInfo[greenIndex].fileName) + ", blue " +
          fileName(images.imageInfo[blueIndex].fileName),
      solutionNote,
  };
  // The constants correct NOMAD's photographic bands: a Gaia result has none.
  if (nomadAdjustmentApplies(catalogue)) {
    header.history.insert(header.history.begin() + 5,
                          "NOMAD constants: green " + twoDecimalText(results.greenNomadFactor) + ", blue " +
                              twoDecimalText(results.blueNomadFactor) +
                              (nomadOn ? ", in force" : ", switched off"));
  }
  return header;
}

// Whether `target` names one of the chosen files (the same file, also
// through another path or a link); if so, says so.
bool refuseChosenFile(const ChosenImages& images, Ui& ui, const std::filesystem::path& target) {
  for (int slot = redIndex; slot <= wcsIndex; ++slot) {
    const std::string& chosen = images.imageInfo[slot].fileName;
    if (chosen.empty()) continue;
    std::error_code ec;
    if (!std::filesystem::equivalent(target, chosen, ec)) continue;
    std::string message = "\"";
    message += target.string();
    message += "\" is one of the chosen images. Vellumar never writes over them: choose another folder.";
    ui.showMessage(message);
    return true;
  }
  return false;
}

// The identifier that the four files of one save share in their history:
// files of different sets in one folder (a save killed between its
// renames) tell themselves apart by it.
std::string setIdentifier() { return randomHexText(); }

// What stands at a name, held open (not followed, not opened as a device)
// for as long as this lives; nothing when nothing stands there.
class HeldEntry {
 public:
  HeldEntry(const OpenFolder& folder, const std::string& name)
      : fd_(::openat(folder.descriptor(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) {}
  ~HeldEntry() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldEntry(HeldEntry&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HeldEntry(const HeldEntry&) = delete;
  HeldEntry& operator=(const HeldEntry&) = delete;

 private:
  int fd_;
};

// Writes the four files in full, each afresh beside its name and flushed to
// disk, before any is renamed; then checks every name, then renames the four
// one after the other with nothing between, then flushes the folder once.
// A failure before the renames leaves every name as it was; a rename that
// fails after others (a folder put at a name meanwhile) says which files
// were replaced, their history naming the set. The planes are in the
// file's byte order already (calibrateForFile).
void writeCalibratedSet(const std::filesystem::path& folder, const std::array<std::string, 4>& names,
                        const CalibratedChannels& channels, const Header& header) {
  auto openFolder = std::make_shared<const OpenFolder>(folder, folder / names[0]);
  const FloatPlane& red = channels.planes[redIndex];
  std::vector<std::unique_ptr<FreshFile>> files;
  std::vector<std::string> headers;
  std::vector<std::vector<const float*>> data;
  for (size_t k = 0; k < names.size(); ++k) {
    std::vector<std::string> cards;
    if (k == 0) {
      data.push_back({channels.planes[redIndex].values.data(), channels.planes[greenIndex].values.data(),
                      channels.planes[blueIndex].values.data()});
      cards = withoutKeyword(header.cards, "FILTER");
    } else {
      data.push_back({channels.planes[k].values.data()});
      cards = withCard(header.cards, stringCard("FILTER", planeNames[k], "calibrated channel"));
    }
    files.push_back(std::make_unique<FreshFile>(openFolder, names[k]));
    headers.push_back(floatImageHeader(files.back()->target(), red.width, red.height, data.back().size(),
                                       cards, header.history));
  }
  // The four files are written and flushed at once, each in large writes
  // straight from the planes; the first failure in file order is the one
  // told.
  forEachInParallel(files.size(), static_cast<unsigned>(files.size()), [&](size_t k, unsigned) {
    writeFileOrderPlanes(*files[k], headers[k], data[k], red.values.size());
    files[k]->finish(true);
  });
  for (size_t k = 0; k < names.size(); ++k) checkReplaceable(*openFolder, names[k], files[k]->target());
  // The files replaced stay open until all four renames are done: the space
  // of a large file is given back when its last name and descriptor go,
  // which takes time the renames must not wait for.
  std::vector<HeldEntry> replaced;
  for (const std::string& name : names) replaced.emplace_back(*openFolder, name);
  for (size_t k = 0; k < files.size(); ++k) {
    try {
      files[k]->putInPlace();
    } catch (const OperationError& e) {
      if (k == 0) throw;
      std::string replacedNames;
      for (size_t done = 0; done < k; ++done) replacedNames += "\n" + names[done];
      openFolder->sync();
      throw OperationError(std::string(e.what()) +
                           "\nThese files of the set were replaced all the same:" + replacedNames);
    }
  }
  openFolder->sync();
}

}  // namespace

std::array<std::string, 4> calibratedFileNames(const std::filesystem::path& redImage) {
  // Only the last extension goes: "/data/m31_r.fit" gives "m31_r_calibrated_rgb.fits", and
  // "m31.fits.gz" keeps "m31.fits" in its name.
  std::string name = redImage.stem().string();
  if (name.empty()) name = "image";
  // The order matters to saveCalibratedImages, which pairs entry 1, 2 and 3 with the red, green
  // and blue plane.
  return {name + "_calibrated_rgb.fits", name + "_calibrated_red.fits", name + "_calibrated_green.fits",
          name + "_calibrated_blue.fits"};
}

bool saveCalibratedImages(const MenuSettings& settings, const RunFlags& run, const ChosenImages& images,
                          const PlateModel& plate, const CatalogueStars& catalogue,
                          const Measurements& measurements, const Results& results, Ui& ui,
                          const std::filesystem::path& folder) {
  if (busy(run)) return false;
  std::optional<std::array<float, 4>> factors = shownFactors(ui);
  if (!factors) {
    ui.showMessage("There are no factors to apply: calibrate the images first.");
    return false;
  }
  // The factors belong to the images they were found for.
  if (!resultImagesChosen(results, ui)) {
    ui.showMessage("The factors shown were found for other images: calibrate the images chosen now first.");
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    ui.showMessage("The folder \"" + folder.string() + "\" does not exist.");
    return false;
  }
  // The factors belong to the files as the run read them: a file saved
  // again since would be calibrated by the factors of another.
  if (!checkChosenFiles(settings, images, ui)) return false;

  std::array<std::string, 4> names = calibratedFileNames(images.imageInfo[redIndex].fileName);
  std::vector<std::filesystem::path> targets;
  for (const std::string& name : names) targets.push_back(folder / name);
  std::string existing;
  for (const std::filesystem::path& target : targets) {
    if (refuseChosenFile(images, ui, target)) return false;
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
      existing += '\n';
      existing += target.filename().string();
    }
  }
  if (!existing.empty() && !ui.askYesNo("These files exist already in \"" + folder.string() +
                                        "\":" + existing + "\n\nReplace them?"))
    return false;

  BusyCursor cursor(ui);
  try {
    // What earlier saves killed half way left of their files goes, once it
    // is surely no save in progress.
    for (const std::filesystem::path& target : targets) FreshFile::removeLeftovers(target);
    CalibratedChannels channels = readCalibratedChannels(images, plate, measurements, ui, *factors);
    Header header = calibratedHeader(images, catalogue, results, ui, channels);
    header.history.push_back("Set " + setIdentifier() + ": one of four files saved together");
    calibrateForFile(channels);
    writeCalibratedSet(folder, names, channels, header);
  } catch (const std::exception& e) {
    ui.setBusyCursor(false);
    ui.showMessage(e.what());
    return false;
  }
  ui.setBusyCursor(false);
  std::string list;
  for (const std::string& name : names) list += "\n" + name;
  ui.showMessage("The calibrated images are saved in \"" + folder.string() + "\":" + list);
  return true;
}

bool askAndSaveCalibratedImages(const MenuSettings& settings, const RunFlags& run, const ChosenImages& images,
                                const PlateModel& plate, const CatalogueStars& catalogue,
                                const Measurements& measurements, const Results& results, Ui& ui) {
  FileDialogRequest request;
  request.title = "Choose the folder for the calibrated images";
  request.kind = FileDialogRequest::Kind::folder;
  std::vector<std::string> chosen = ui.askForFiles(request);
  if (chosen.empty()) return false;
  return saveCalibratedImages(settings, run, images, plate, catalogue, measurements, results, ui,
                              chosen.front());
}

}  // namespace vellumar
