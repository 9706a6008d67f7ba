/*
 * Carries the plate solve's index folder and time limit between the settings file, the solve's
 * dialog and a PlateSolving object. The dialog fields are filled from that object and taken back
 * into it only once both have passed their checks. A real difference raises settingsChanged, and
 * the later write to the file depends on that flag alone. An unset time limit stays unset in the
 * object and is turned into the default where a number is needed.
 */
#include "run/solve_settings.h"

#include <exception>
#include <filesystem>

#include "core/number_text.h"
#include "platesolve/solve_command.h"
#include "platesolve/solve_run.h"
#include "run/settings_file.h"

namespace vellumar {

namespace {

constexpr const char* indexFolderKey = "astrometryIndexFolder";
constexpr const char* solveSecondsKey = "solveSeconds";

// Shared by the file and the dialog, so both accept the same range: 1 and 3600 pass, 0 and 3601
// give nothing.
std::optional<int> solveSecondsOf(const std::string& text) {
  std::optional<int> seconds = parseInteger(text);
  if (!seconds || *seconds < 1 || *seconds > longestSolveSeconds) return std::nullopt;
  return seconds;
}

}  // namespace

int solveSecondsInForce(const PlateSolving& solving) {
  return solving.solveSeconds.value_or(defaultSolveSeconds);
}

void readSolveSettings(PlateSolving& solving, Ui& ui, const IniFile& file, const char* section) {
  const auto stored = [&](const char* key) -> std::optional<std::string> {
    std::string text = file.readString(section, key, "ERROR");
    if (text == "ERROR") return std::nullopt;
    return text;
  };
  solving.settingsChanged = false;
  solving.indexFolder = stored(indexFolderKey).value_or("");
  // Cleared first, so that a missing key leaves no value from before.
  solving.solveSeconds.reset();
  if (std::optional<std::string> text = stored(solveSecondsKey)) {
    solving.solveSeconds = solveSecondsOf(*text);
    if (!solving.solveSeconds)
      ui.showMessage("The solveSeconds \"" + *text + "\" in " + std::string(settingsFileName) +
                     " is not a whole number of seconds from 1 to 3600.\nA plate solve is "
                     "given " +
                     std::to_string(defaultSolveSeconds) + " seconds.");
  }
}

void writeSolveSettings(const PlateSolving& solving, IniFile& file, const char* section) {
  if (!solving.settingsChanged) return;
  file.writeString(section, indexFolderKey, solving.indexFolder);
  file.writeString(section, solveSecondsKey, std::to_string(solveSecondsInForce(solving)));
}

bool checkIndexFolder(Ui& ui, const std::string& folder) {
  if (folder.empty()) return true;
  try {
    // Called only for its exceptions: the text is dropped, and the default seconds merely fill the
    // second argument.
    indexConfigText(folder, defaultSolveSeconds);
    return true;
  } catch (const std::exception& e) {
    ui.showMessage(e.what());
    return false;
  }
}

void fillSolveSettingsFields(const PlateSolving& solving, Ui& ui) {
  ui.setText(Control::solveIndex, solving.indexFolder);
  ui.setText(Control::solveTime, std::to_string(solveSecondsInForce(solving)));
}

bool takeSolveSettingsFields(PlateSolving& solving, Ui& ui) {
  const std::string folder = ui.text(Control::solveIndex);
  const std::string timeText = ui.text(Control::solveTime);
  if (!checkIndexFolder(ui, folder)) return false;
  const std::optional<int> seconds = solveSecondsOf(timeText);
  if (!seconds) {
    ui.showMessage("The time limit \"" + timeText + "\" is not a whole number of seconds from 1 to 3600.");
    return false;
  }
  // Compared with the seconds in force: with no limit stored, an untouched "120" is no change and
  // solveSeconds stays unset.
  if (folder != solving.indexFolder || *seconds != solveSecondsInForce(solving)) {
    solving.indexFolder = folder;
    solving.solveSeconds = *seconds;
    solving.settingsChanged = true;
  }
  return true;
}

}  // namespace vellumar
