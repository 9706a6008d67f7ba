// The settings file "VellNOMAD.ini" in the program's folder, section
// "Vellumar": the user's choices from one start of the program to the next,
// and the two families of magnitude limits and minimum flux (Classic and
// SExtractor) that the method commands exchange with the edit fields.
#pragma once

#include <filesystem>

#include "core/calibration_state.h"
#include "core/ui.h"

namespace vellumar {

inline constexpr const char* settingsFileName = "VellNOMAD.ini";
inline constexpr const char* settingsSection = "Vellumar";
// A key whose value is this text counts as missing, like an absent key.
inline constexpr const char* missingSettingText = "ERROR";

// The settings file of this state: programFolder / "VellNOMAD.ini".
std::filesystem::path settingsFilePath(const CalibrationState& state);

// Reads the settings file once at start-up, key by key in this order, and
// applies each: "lastPath" (an existing folder becomes the process's working
// folder, where the image dialogs open), "PhotometricMethod" (the Photometry
// Method menu), "GridSize" and "ApertureSize" (their menus' check marks and
// the state's values; a GridSize of 1 to 100 is kept, with no item checked
// when it is off the menu, and an ApertureSize of 0 to 5; anything else is
// passed over like a text that is not a number), "calibrationMethod" (runs the
// method command 1, 2 or 3; missing runs Classic), "serverLoc" (chooses mirror
// 1..8 through its Server entry; missing chooses the first), the six magnitude
// and flux texts of the two families, and the texts of grnConstant and
// blueConstant ("0.93" / "0.88" when missing). Then the mirror addresses
// "serverAddress2".."serverAddress9", "webSite" and "supportMail", each kept
// only when present. A missing file, section or key, or the value "ERROR",
// counts as missing. An error raised while reading shows its text followed by
// "... in function readIniFile", ends the reading (keys read so far stay
// applied) and gives false.
bool readIniFile(CalibrationState& state, Ui& ui);

// Writes the settings once at close, in this order: "lastPath" (the folder of
// the red image in Edit1 with its trailing "/"; not written when Edit1 holds
// no folder, so the stored one stays), "PhotometricMethod" (always "1"),
// "calibrationMethod", "serverLoc", "GridSize", "ApertureSize", "MinMag",
// "MaxMag", "MinStarVal" (Classic family), "MinMag2", "MaxMag2",
// "MinStarVal2" (SExtractor family), "greenNomadConstant" and
// "blueNomadConstant" (the texts of grnConstant and blueConstant). Every
// other section, key, comment and line of the file stays as it was. The file
// is replaced in one step (a complete temporary file renamed over it), so a
// failure never leaves it truncated. An error shows its text followed by
// "... in function updateIniFile" and gives false; the old file is unchanged.
bool updateIniFile(CalibrationState& state, Ui& ui);

// Copies the texts of edMinMag, edMaxMag and minStar into the family
// defaultSettings[currentSettings].
void saveCurrentSettings(CalibrationState& state, const Ui& ui);

// Writes the family defaultSettings[currentSettings] into edMinMag, edMaxMag
// and minStar.
void showCurrentSettings(const CalibrationState& state, Ui& ui);

// "Set Min, Max Mag, & Flux to Defaults": edMinMag "14", edMaxMag "18" and
// minStar "125" (Classic) or "2000" (SExtractor), then saveCurrentSettings.
void Button10Click(CalibrationState& state, Ui& ui);

// "Set Defaults" of the colour window: bvMin "0.6", bvMax "0.7", vrMin "0.2",
// vrMax "0.6".
void Button1Click(CalibrationState& state, Ui& ui);

// The focus leaves the deadZone field: its text as a decimal number ("."
// separator, blanks around allowed) rounded to the nearest integer, a half to
// the even neighbour, becomes deadZoneWidth (pixels). A text that is not a
// number, or a number beyond the 32-bit range, shows "Dead Zone is not a
// number", puts the focus back into deadZone, keeps deadZoneWidth and gives
// false.
bool deadZoneExit(CalibrationState& state, Ui& ui);

}  // namespace vellumar
