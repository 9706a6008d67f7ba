// The settings file "VellNOMAD.ini" in the settings folder, section
// "Vellumar": the user's choices from one start of the program to the next,
// and the two families of magnitude limits and minimum flux (Classic and
// SExtractor) that the method commands exchange with the edit fields.
#pragma once

#include <filesystem>

#include "core/state/catalogue_stars.h"
#include "core/state/measurement_settings.h"
#include "core/state/menu_settings.h"
#include "core/state/plate_model.h"
#include "core/state/plate_solving.h"
#include "core/state/site_addresses.h"
#include "core/state/work_folders.h"
#include "core/ui.h"

namespace vellumar {

inline constexpr const char* settingsFileName = "VellNOMAD.ini";
inline constexpr const char* settingsSection = "Vellumar";
// A key whose value is this text counts as missing, like an absent key.
inline constexpr const char* missingSettingText = "ERROR";

// settingsFilePath: settingsFolder / "VellNOMAD.ini", or programFolder /
// "VellNOMAD.ini" when settingsFolder is empty.
std::filesystem::path settingsFilePath(const WorkFolders& folders);

// readIniFile: the settings at start-up.
// Reads: section "Vellumar" of the settings file; a missing file, section or
// key, or the value "ERROR", counts as missing.
// Writes, key by key: "lastPath" an existing folder becomes the process's
// working folder (where the image dialogs open); "PhotometricMethod" the
// Photometry Method menu; "GridSize" (1 to 100) and "ApertureSize" (0 to 5)
// the state's sizes and their menus' check marks (no item checked for a size
// off the menu; a value out of range or not a number is passed over, a
// missing one checks the default item); "calibrationMethod" 1, 2 or 3 runs
// that method command (missing: Classic); "serverLoc" 1 to 8 chooses that
// Server entry (missing: the first); "MinMag", "MaxMag", "MinStarVal" the
// Classic family as stored; "MinMag2", "MaxMag2", "MinStarVal2" the
// SExtractor family, a missing or empty one its default
// (sextractorDefaultLimits: "14", "18", "2000"), since an empty limit stops
// every SExtractor run;
// "greenNomadConstant" and "blueNomadConstant" the texts of grnConstant and
// blueConstant ("0.93" and "0.88" when missing); "serverAddress2" ..
// "serverAddress9", "webSite" and "supportMail" the addresses, each only
// when present; "saturationLevel" saturationLevelSetting (a number above 0,
// in the data's own units; empty or missing: automatic); "seeingFwhm"
// seeingFwhmSetting (the stars' FWHM in pixels, a number above 0; empty or
// missing: measured by a first SExtractor pass); "catalogue" (nomad or gaia,
// any letter case) the catalogue (catalogueChosen then true; the Catalogue
// menu's check marks follow at start-up, showCatalogueChoice);
// "gaiaTapService1" .. "gaiaTapService3" the TAP services' base addresses,
// each only when present. Of these last keys only "catalogue" is ever
// written.
// "astrometryIndexFolder" and "solveSeconds" the plate solve's settings
// (readSolveSettings).
// Before reading, removes the fresh files of settings writes killed half way
// and older than 5 minutes (FreshFile::removeLeftovers).
// A file that is there but is no plain file (a named pipe, a device, a link
// to one, a link that is not the user's own or leads to a file not the
// user's own) or is larger than 1 MB is not read: "The settings file "<path>" is
// not a plain file: Vellumar does not read it and leaves it as it is." (or
// "... is larger than 1 MB: ..."), and every key counts as missing.
// Fails: a catalogue that is neither nomad nor gaia shows "The catalogue
// "<text>" in VellNOMAD.ini is neither nomad nor gaia.\nThe NOMAD catalogue
// is used." and NOMAD is chosen; a saturationLevel that is neither shows "The saturationLevel
// "<text>" in VellNOMAD.ini is not a number above 0.\nThe saturation level
// is found from the data.", a seeingFwhm that is neither "The seeingFwhm
// "<text>" in VellNOMAD.ini is not a number above 0.\nThe seeing is
// measured from the image.", and the key counts as missing; an error raised while
// reading shows its text followed by "... in function readIniFile", ends the
// reading (keys applied so far stay) and gives false.
bool readIniFile(MenuSettings& settings, SiteAddresses& addresses, MeasurementSettings& measuring,
                 CatalogueStars& catalogue, PlateSolving& solving, const WorkFolders& folders, Ui& ui);

// updateIniFile: the settings at close.
// Reads: the settings file as it is now; Edit1, grnConstant, blueConstant;
// calibrationMethod, serverLoc, GridSize, ApertureSize and both families.
// Writes the keys of section "Vellumar": "lastPath" (the folder of the red
// image in Edit1 with its trailing "/"; not written when Edit1 names no
// folder, so the stored one stays), "PhotometricMethod" (always "1"),
// "calibrationMethod", "serverLoc", "GridSize", "ApertureSize", "MinMag",
// "MaxMag", "MinStarVal" (Classic), "MinMag2", "MaxMag2", "MinStarVal2"
// (SExtractor), "greenNomadConstant", "blueNomadConstant",
// "tryOtherMirrors", "catalogue" ("nomad" or "gaia") once one was chosen
// (catalogueChosen: by its menu or read from the file), and the plate
// solve's two settings when the user changed them in the solve's dialog
// (writeSolveSettings). Every other
// section, key, comment and line stays as it was; the file found and read
// is replaced in one step, never left half written, and only while it is
// still the file read (IniFile::saveOver): a link or a device put at its
// name meanwhile is never replaced.
// A file that is no plain file or is larger than 1 MB, or that this user may
// not write (read-only, another user's), is left exactly as it is, with
// "The settings file "<path>" may not be written: the settings are not
// saved, and the file is left as it is." ("... is not a plain file: ...",
// "... is larger than 1 MB: ..."); so is one whose new text would be larger
// than 1 MB ("... would be larger than 1 MB: ...": it could not be read
// again) and one that someone else replaced while it was saved ("... was
// changed by someone else while it was saved: ..."); false then.
// Fails: an error shows its text followed by "... in function updateIniFile"
// and gives false; the old file is then unchanged.
bool updateIniFile(const WorkFolders& folders, const MenuSettings& settings, const PlateSolving& solving,
                   Ui& ui);

// saveCurrentSettings: the texts of edMinMag, edMaxMag and minStar into the
// family defaultSettings[currentSettings]; nothing when no family is current.
void saveCurrentSettings(MenuSettings& settings, const Ui& ui);

// showCurrentSettings: the family defaultSettings[currentSettings] into
// edMinMag, edMaxMag and minStar; nothing when no family is current.
void showCurrentSettings(const MenuSettings& settings, Ui& ui);

// The magnitude limits and minimum flux of the defaults button, per family.
// The SExtractor family also starts with its own when the settings file
// holds none (readIniFile).
inline const tDefaultSettings classicDefaultLimits{"14", "18", "125"};
inline const tDefaultSettings sextractorDefaultLimits{"14", "18", "2000"};

// resetStarLimits ("Set Min, Max Mag, & Flux to Defaults", Button10):
// edMinMag "14", edMaxMag "18" and minStar "125" (Classic family) or "2000"
// (SExtractor family), then kept in the family (saveCurrentSettings).
void resetStarLimits(MenuSettings& settings, Ui& ui);

// resetColourWindow ("Set Defaults" of the colour window, Button1): bvMin
// "0.6", bvMax "0.7", vrMin "0.2", vrMax "0.6".
void resetColourWindow(Ui& ui);

// takeTypedDeadZone (the focus leaves deadZone): its text, a decimal number
// with "." (blanks around allowed) rounded to the nearest integer, a half to
// the even neighbour, becomes deadZoneWidth (pixels).
// Fails: a text that is no number, or one beyond the 32-bit range, shows
// "Dead Zone is not a number", puts the focus back into deadZone, keeps
// deadZoneWidth and gives false.
bool takeTypedDeadZone(PlateModel& plate, Ui& ui);

}  // namespace vellumar
