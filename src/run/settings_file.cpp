#include "run/settings_file.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "catalogue/server_menu.h"
#include "core/calibration_state.h"
#include "core/errors.h"
#include "core/file_replace.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "run/catalogue_choice.h"
#include "run/solve_settings.h"
#include "run/window_commands.h"

namespace vellumar {

namespace {

// The stored value of a key, or nothing when the key counts as missing.
std::optional<std::string> storedValue(const IniFile& file, const char* key) {
  std::string text = file.readString(settingsSection, key, missingSettingText);
  if (text == missingSettingText) return std::nullopt;
  return text;
}

// The folder part of a path with its trailing separator; empty when the path
// names no folder (the prompt text of an empty field, say).
std::string folderPart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void applyLastPath(const IniFile& file) {
  std::optional<std::string> folder = storedValue(file, "lastPath");
  if (!folder || folder->empty()) return;
  std::error_code ec;
  if (!std::filesystem::is_directory(*folder, ec)) return;
  // A folder that exists but cannot be entered is passed over like one that
  // no longer exists: the remaining settings still apply.
  std::filesystem::current_path(*folder, ec);
}

void applyPhotometricMethod(MenuSettings& settings, Ui& ui, const IniFile& file) {
  std::optional<std::string> text = storedValue(file, "PhotometricMethod");
  if (!text) return;
  std::optional<int> method = parseInteger(*text);
  if (!method) {
    ui.setChecked(Control::UseLocalBackground1, true);
    ui.setChecked(Control::StarCentersOnly1, false);
    ui.setEnabled(Control::GridSize1, true);
    ui.setEnabled(Control::ApertureSize1, true);
    return;
  }
  settings.PhotometricMethod = *method;
  if (*method == localBackground)
    chooseLocalBackground(settings, ui);
  else if (*method == starCentersOnly)
    chooseStarCentersOnly(settings, ui);
}

// The stored sizes the photometry can use. Values off the menus inside these
// ranges (a GridSize of 12) are kept; values outside them (a zero or negative
// grid, a grid of millions of cells, an aperture beyond 11 x 11) are passed
// over like a text that is not a number.
constexpr int32_t smallestGridSize = 1;
constexpr int32_t largestGridSize = 100;
constexpr int32_t largestApertureIndex = 5;

template <size_t N>
void applyMenuSize(Ui& ui, const IniFile& file, const char* key, const std::array<MenuChoice, N>& items,
                   Control whenMissing, int32_t lowest, int32_t highest, int32_t& member) {
  std::optional<std::string> text = storedValue(file, key);
  if (!text) {
    ui.setChecked(whenMissing, true);
    return;
  }
  std::optional<int> value = parseInteger(*text);
  if (!value || *value < lowest || *value > highest) return;
  for (const MenuChoice& choice : items) ui.setChecked(choice.item, false);
  member = *value;
  for (const MenuChoice& choice : items)
    if (choice.value == *value) ui.setChecked(choice.item, true);
}

void applyCalibrationMethod(MenuSettings& settings, Ui& ui, const IniFile& file) {
  std::optional<std::string> text = storedValue(file, "calibrationMethod");
  int method = text ? leadingDigitsValue(*text) : 1;
  switch (method) {
    case 1:
      chooseClassicMethod(settings, ui);
      break;
    case 2:
      chooseSExtractorMethod(settings, ui);
      break;
    case 3:
      chooseSExtractorRelaxedMethod(settings, ui);
      break;
    default:
      break;  // no method chosen; calibrationMethod keeps its value
  }
}

void applyServer(MenuSettings& settings, CatalogueStars& catalogue, Ui& ui, const IniFile& file) {
  std::optional<std::string> text = storedValue(file, "serverLoc");
  int serverLoc = text ? leadingDigitsValue(*text) : 1;
  if (std::optional<Control> entry = serverEntry(serverLoc)) selectServer(settings, catalogue, ui, *entry);
  // "Try Other Mirrors" is on unless the file says "0".
  std::optional<std::string> tryOthers = storedValue(file, "tryOtherMirrors");
  setTryOtherMirrors(settings, ui, !tryOthers || *tryOthers != "0");
}

void applyText(const IniFile& file, const char* key, std::string& target) {
  if (std::optional<std::string> text = storedValue(file, key)) target = *text;
}

// A limit of the SExtractor family: the stored text, or the family's
// default when the file holds none. Earlier versions wrote the family's
// empty start texts at close, so an empty value counts as none.
void applyLimit(const IniFile& file, const char* key, const std::string& fallback, std::string& target) {
  std::optional<std::string> text = storedValue(file, key);
  target = text && !text->empty() ? *text : fallback;
}

void applyControlText(Ui& ui, const IniFile& file, const char* key, Control control,
                      const char* whenMissing) {
  std::optional<std::string> text = storedValue(file, key);
  ui.setText(control, text ? *text : std::string(whenMissing));
}

std::string decimal(int32_t value) { return std::to_string(value); }

// A setting that is a number above 0 or, empty (or missing), automatic:
// "saturationLevel" (a level for every channel in the data's own units) and
// "seeingFwhm" (the stars' FWHM in pixels). A text that is neither shows
// the message ending in `automaticText` and counts as missing.
void applyPositiveSetting(Ui& ui, const IniFile& file, const char* key, const char* automaticText,
                          std::optional<double>& setting) {
  setting.reset();
  std::optional<std::string> text = storedValue(file, key);
  if (!text) return;
  std::optional<std::optional<double>> value = parsePositiveSetting(*text);
  if (!value) {
    ui.showMessage("The " + std::string(key) + " \"" + *text + "\" in " + std::string(settingsFileName) +
                   " is not a number above 0.\n" + automaticText);
    return;
  }
  setting = *value;
}

// "catalogue": nomad or gaia. Any other text is NOMAD after a message; the
// key counts as a choice all the same, so the file holds a valid one after
// the next close.
void applyCatalogue(MenuSettings& settings, Ui& ui, const IniFile& file) {
  std::optional<std::string> text = storedValue(file, "catalogue");
  if (!text) return;
  settings.catalogueChosen = true;
  std::optional<PhotometryCatalogue> catalogue = catalogueOfSettingText(*text);
  if (!catalogue) {
    ui.showMessage("The catalogue \"" + *text + "\" in " + std::string(settingsFileName) +
                   " is neither nomad nor gaia.\nThe NOMAD catalogue is used.");
  }
  settings.catalogue = catalogue.value_or(PhotometryCatalogue::nomad);
}

// The settings file as it is, or an empty one (every key missing) after the
// message for a file that is there but is no file of settings.
IniFile loadOrIgnore(const std::filesystem::path& path, Ui& ui) {
  try {
    return IniFile::load(path);
  } catch (const UnusableIniFile& e) {
    ui.showMessage(std::string(e.what()) + ": Vellumar does not read it and leaves it as it is.");
    return IniFile();
  }
}

// The message at close for a settings file that is kept as it is.
void showNotSaved(Ui& ui, const std::string& why) {
  ui.showMessage(why + ": the settings are not saved, and the file is left as it is.");
}

// True when the settings file found may be replaced: there is none, or this
// user may write it. A file the user may not write (read-only, or another
// user's in a folder the user may write) is left alone: replacing it by a
// new file would only take the folder's permission for the file's.
bool mayReplace(const PlacedFile& found, Ui& ui) {
  if (found.writable()) return true;
  showNotSaved(ui, "The settings file \"" + found.path().string() + "\" may not be written");
  return false;
}

}  // namespace

std::filesystem::path settingsFilePath(const WorkFolders& folders) {
  if (!folders.settingsFolder.empty()) return folders.settingsFolder / settingsFileName;
  return programFile(folders, settingsFileName);
}

bool readIniFile(MenuSettings& settings, SiteAddresses& addresses, MeasurementSettings& measuring,
                 CatalogueStars& catalogue, PlateSolving& solving, const WorkFolders& folders, Ui& ui) {
  try {
    std::filesystem::path path = settingsFilePath(folders);
    // Temporary files of writes killed half way (by a crash, a power cut)
    // go, as soon as they are surely not a write in progress.
    FreshFile::removeLeftovers(path);
    IniFile file = loadOrIgnore(path, ui);
    // The order matters: the method command enables the GridSize and
    // ApertureSize menus by the Photometry Method check marks, so those come
    // first; the families come after it, since the method command keeps the
    // edit fields' texts in the current family.
    applyLastPath(file);
    applyPhotometricMethod(settings, ui, file);
    applyMenuSize(ui, file, "GridSize", gridSizeItems, Control::Grid10x101, smallestGridSize, largestGridSize,
                  settings.GridSize);
    applyMenuSize(ui, file, "ApertureSize", apertureSizeItems, Control::ApertureAuto1, 0,
                  largestApertureIndex, settings.ApertureSize);
    applyCalibrationMethod(settings, ui, file);
    applyServer(settings, catalogue, ui, file);
    tDefaultSettings& classic = settings.defaultSettings[classicSettings];
    tDefaultSettings& sextractor = settings.defaultSettings[sextractorSettings];
    applyText(file, "MinMag", classic.minMag);
    applyText(file, "MaxMag", classic.maxMag);
    applyText(file, "MinStarVal", classic.minStarVal);
    applyLimit(file, "MinMag2", sextractorDefaultLimits.minMag, sextractor.minMag);
    applyLimit(file, "MaxMag2", sextractorDefaultLimits.maxMag, sextractor.maxMag);
    applyLimit(file, "MinStarVal2", sextractorDefaultLimits.minStarVal, sextractor.minStarVal);
    applyControlText(ui, file, "greenNomadConstant", Control::grnConstant, "0.93");
    applyControlText(ui, file, "blueNomadConstant", Control::blueConstant, "0.88");
    for (int index = 2; index <= 9; ++index)
      applyText(file, ("serverAddress" + std::to_string(index)).c_str(), addresses.serverAddress[index]);
    applyText(file, "webSite", addresses.webSite);
    applyText(file, "supportMail", addresses.supportMail);
    applyPositiveSetting(ui, file, "saturationLevel", "The saturation level is found from the data.",
                         measuring.saturationLevelSetting);
    applyPositiveSetting(ui, file, "seeingFwhm", "The seeing is measured from the image.",
                         measuring.seeingFwhmSetting);
    applyCatalogue(settings, ui, file);
    for (size_t i = 0; i < addresses.gaiaTapServices.bases.size(); ++i)
      applyText(file, ("gaiaTapService" + std::to_string(i + 1)).c_str(), addresses.gaiaTapServices.bases[i]);
    readSolveSettings(solving, ui, file, settingsSection);
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function readIniFile");
    return false;
  }
}

bool updateIniFile(const WorkFolders& folders, const MenuSettings& settings, const PlateSolving& solving,
                   Ui& ui) {
  try {
    // The file is found once: what is read is what is replaced, and only
    // while it is still there (PlacedFile).
    PlacedFile found = PlacedFile::find(settingsFilePath(folders));
    IniFile file;
    try {
      file = IniFile::read(found);
    } catch (const UnusableIniFile& e) {
      showNotSaved(ui, e.what());
      return false;
    }
    if (!mayReplace(found, ui)) return false;
    auto write = [&file](const char* key, const std::string& value) {
      file.writeString(settingsSection, key, value);
    };
    std::string lastPath = folderPart(ui.text(Control::Edit1));
    if (!lastPath.empty()) write("lastPath", lastPath);
    write("PhotometricMethod", "1");
    write("calibrationMethod", decimal(settings.calibrationMethod));
    write("serverLoc", decimal(settings.serverLoc));
    write("GridSize", decimal(settings.GridSize));
    write("ApertureSize", decimal(settings.ApertureSize));
    const tDefaultSettings& classic = settings.defaultSettings[classicSettings];
    const tDefaultSettings& sextractor = settings.defaultSettings[sextractorSettings];
    write("MinMag", classic.minMag);
    write("MaxMag", classic.maxMag);
    write("MinStarVal", classic.minStarVal);
    write("MinMag2", sextractor.minMag);
    write("MaxMag2", sextractor.maxMag);
    write("MinStarVal2", sextractor.minStarVal);
    write("greenNomadConstant", ui.text(Control::grnConstant));
    write("blueNomadConstant", ui.text(Control::blueConstant));
    write("tryOtherMirrors", settings.tryOtherMirrors ? "1" : "0");
    if (settings.catalogueChosen) write("catalogue", catalogueSettingText(settings.catalogue));
    writeSolveSettings(solving, file, settingsSection);
    try {
      file.saveOver(found);
    } catch (const UnusableIniFile& e) {
      showNotSaved(ui, e.what());
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    reportError(ui, e, "... in function updateIniFile");
    return false;
  }
}

void saveCurrentSettings(MenuSettings& settings, const Ui& ui) {
  if (settings.currentSettings != classicSettings && settings.currentSettings != sextractorSettings) return;
  tDefaultSettings& family = settings.defaultSettings[settings.currentSettings];
  family.minMag = ui.text(Control::edMinMag);
  family.maxMag = ui.text(Control::edMaxMag);
  family.minStarVal = ui.text(Control::minStar);
}

void showCurrentSettings(const MenuSettings& settings, Ui& ui) {
  if (settings.currentSettings != classicSettings && settings.currentSettings != sextractorSettings) return;
  const tDefaultSettings& family = settings.defaultSettings[settings.currentSettings];
  ui.setText(Control::edMinMag, family.minMag);
  ui.setText(Control::edMaxMag, family.maxMag);
  ui.setText(Control::minStar, family.minStarVal);
}

void resetStarLimits(MenuSettings& settings, Ui& ui) {
  const tDefaultSettings* limits = settings.currentSettings == classicSettings      ? &classicDefaultLimits
                                   : settings.currentSettings == sextractorSettings ? &sextractorDefaultLimits
                                                                                    : nullptr;
  if (limits) {
    ui.setText(Control::edMinMag, limits->minMag);
    ui.setText(Control::edMaxMag, limits->maxMag);
    ui.setText(Control::minStar, limits->minStarVal);
  }
  saveCurrentSettings(settings, ui);
}

void resetColourWindow(Ui& ui) {
  ui.setText(Control::bvMin, "0.6");
  ui.setText(Control::bvMax, "0.7");
  ui.setText(Control::vrMin, "0.2");
  ui.setText(Control::vrMax, "0.6");
}

bool takeTypedDeadZone(PlateModel& plate, Ui& ui) {
  std::optional<double> value = parseDecimal(ui.text(Control::deadZone));
  double rounded = value ? roundHalfEven(*value) : 0.0;
  if (!value || !std::isfinite(rounded) || rounded < std::numeric_limits<int32_t>::min() ||
      rounded > std::numeric_limits<int32_t>::max()) {
    ui.showMessage("Dead Zone is not a number");
    ui.setFocus(Control::deadZone);
    return false;
  }
  plate.deadZoneWidth = static_cast<int32_t>(rounded);
  return true;
}

}  // namespace vellumar
