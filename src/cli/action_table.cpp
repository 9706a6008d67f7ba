#include "cli/action_table.h"

#include <algorithm>
#include <limits>

#include "calibration/nomad_adjustment.h"
#include "calibration/outlier_removal.h"
#include "calibration/star_table_interaction.h"
#include "catalogue/server_menu.h"
#include "cli/session.h"
#include "platesolve/solve_hints.h"
#include "run/calibrated_images.h"
#include "run/calibration_run.h"
#include "run/catalogue_choice.h"
#include "run/plate_solving.h"
#include "run/settings_file.h"
#include "run/star_table_file.h"
#include "run/window_commands.h"
#include "selection/image_selection.h"

namespace vellumar::cli {

namespace {

// --- arguments ---

Argument takes(Takes kind, std::string name) {
  Argument argument;
  argument.takes = kind;
  argument.name = std::move(name);
  return argument;
}
Argument nothing() { return {}; }
Argument words(std::vector<std::string> accepted) {
  Argument argument = takes(Takes::word, "");
  argument.words = std::move(accepted);
  return argument;
}
Argument number(std::string name, int64_t min, int64_t max) {
  Argument argument = takes(Takes::number, std::move(name));
  argument.min = min;
  argument.max = max;
  return argument;
}
Argument text(std::string name, std::string (*check)(const std::string&)) {
  Argument argument = takes(Takes::text, std::move(name));
  argument.check = check;
  return argument;
}
Argument path(std::string name) { return takes(Takes::path, std::move(name)); }
Argument paths(std::string name) { return takes(Takes::paths, std::move(name)); }
Argument folder(std::string name) { return takes(Takes::folder, std::move(name)); }

// The GridSize menu's sizes, as the words --grid accepts.
std::vector<std::string> gridSizeWords() {
  std::vector<std::string> out;
  for (const MenuChoice& choice : gridSizeItems) out.push_back(std::to_string(choice.value));
  return out;
}

// --- checks of typed values ---

std::pair<std::string, std::string> splitAssignment(const std::string& text) {
  const size_t eq = text.find('=');
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// The edit fields a user can type into.
bool isEditField(Control c) {
  switch (c) {
    case Control::Edit1:
    case Control::Edit2:
    case Control::Edit3:
    case Control::Edit5:
    case Control::edMinMag:
    case Control::edMaxMag:
    case Control::minStar:
    case Control::deadZone:
    case Control::bvMin:
    case Control::bvMax:
    case Control::vrMin:
    case Control::vrMax:
    case Control::grnConstant:
    case Control::blueConstant:
      return true;
    default:
      return false;
  }
}

std::string checkTyping(const std::string& value) {
  if (value.find('=') == std::string::npos) return "--set needs CONTROL=TEXT";
  const std::string name = splitAssignment(value).first;
  std::optional<Control> control = controlByName(name);
  if (!control || !isEditField(*control)) return "--set: " + name + " is not an edit field";
  return {};
}

// The two values of a pair of fields typed with one option ("MIN:MAX",
// "G,B"): the texts on either side of its one separator.
std::string pairProblem(const std::string& value, char separator, const std::string& option,
                        const char* form) {
  if (std::count(value.begin(), value.end(), separator) == 1) return {};
  return option + " needs " + form + ", not \"" + value + "\"";
}
std::string checkBv(const std::string& value) { return pairProblem(value, ':', "--bv", "MIN:MAX"); }
std::string checkVr(const std::string& value) { return pairProblem(value, ':', "--vr", "MIN:MAX"); }
std::string checkNomadConstants(const std::string& value) {
  return pairProblem(value, ',', "--nomad-constants", "G,B");
}

// The check boxes and the menu check that --check may tick or clear.
bool isTickable(std::optional<Control> c) {
  return c == Control::flipForPixInsight || c == Control::forcePixInsight || c == Control::TryOtherMirrors1;
}

std::string checkTick(const std::string& value) {
  auto [name, state] = splitAssignment(value);
  if (value.find('=') == std::string::npos || !isTickable(controlByName(name)) ||
      (state != "on" && state != "off"))
    return "--check needs flipForPixInsight, forcePixInsight or TryOtherMirrors1 =on|off";
  return {};
}

// --- window actions ---

void chooseMethod(Session& s, const Action& a) {
  void (*const click[])(MenuSettings&, Ui&) = {chooseClassicMethod, chooseSExtractorMethod,
                                               chooseSExtractorRelaxedMethod};
  click[a.choice](s.state.settings, s.ui);
}

void chooseMirror(Session& s, const Action& a) {
  selectServer(s.state.settings, s.state.catalogue, s.ui, *serverEntry(static_cast<int>(a.number)));
}

void chooseCatalogue(Session& s, const Action& a) {
  void (*const click[])(MenuSettings&, const CatalogueStars&, const Results&, Ui&) = {chooseNomadCatalogue,
                                                                                      chooseGaiaCatalogue};
  click[a.choice](s.state.settings, s.state.catalogue, s.state.results, s.ui);
}

void chooseGrid(Session& s, const Action& a) {
  chooseGridSize(s.state.settings, s.ui, gridSizeItems[a.choice].item);
}

void chooseAperture(Session& s, const Action& a) {
  chooseApertureSize(s.state.settings, s.ui, apertureSizeItems[a.choice].item);
}

void choosePhotometry(Session& s, const Action& a) {
  if (a.choice == 0)
    chooseLocalBackground(s.state.settings, s.ui);
  else
    chooseStarCentersOnly(s.state.settings, s.ui);
}

// Typing into a field; the WCS field reacts to the change, the dead zone
// field to losing the focus.
void typeInto(Session& s, Control control, const std::string& typed) {
  s.ui.setText(control, typed);
  if (control == Control::Edit5) disableCalibrateIfNoWcs(s.ui);
  if (control == Control::deadZone) takeTypedDeadZone(s.state.plate, s.ui);
}

// --set CONTROL=TEXT.
void typeText(Session& s, const Action& a) {
  auto [name, typed] = splitAssignment(a.values[0]);
  typeInto(s, *controlByName(name), typed);
}

// An option of one field, typed as --set would type it.
template <Control Field>
void typeField(Session& s, const Action& a) {
  typeInto(s, Field, a.values[0]);
}

// An option of two fields: the text before the separator into the first,
// the rest into the second, in that order.
template <Control First, Control Second, char Separator>
void typeFields(Session& s, const Action& a) {
  const std::string& value = a.values[0];
  const size_t at = value.find(Separator);
  typeInto(s, First, value.substr(0, at));
  typeInto(s, Second, value.substr(at + 1));
}

// The red-file mode's word typed into the WCS field.
void typeUsingRedFile(Session& s, const Action&) { typeInto(s, Control::Edit5, "Using Red File"); }

void tick(Session& s, const Action& a) {
  auto [name, state] = splitAssignment(a.values[0]);
  Control control = *controlByName(name);
  // The menu check is turned over by its click, when it is not already so.
  if (control == Control::TryOtherMirrors1) {
    if (s.state.settings.tryOtherMirrors != (state == "on")) toggleTryOtherMirrors(s.state.settings, s.ui);
    return;
  }
  s.ui.setChecked(control, state == "on");
}

// A double-click on a file field, the file dialog answering with the values:
// Choose is the field's command, given the parts of the session's state it
// uses.
template <auto Choose>
void chooseFiles(Session& s, const Action& a) {
  s.ui.queueFiles(a.values);
  Choose(s.state, s.ui);
}

constexpr auto chooseRed = [](CalibrationState& st, Ui& ui) {
  askAndChooseRedImages(st.images, st.plate, st.solving, st.settings, ui);
};
constexpr auto chooseGreen = [](CalibrationState& st, Ui& ui) { askAndChooseGreenImage(st.images, ui); };
constexpr auto chooseBlue = [](CalibrationState& st, Ui& ui) { askAndChooseBlueImage(st.images, ui); };
constexpr auto chooseWcs = [](CalibrationState& st, Ui& ui) {
  askAndChooseWcsFile(st.images, st.plate, st.solving, ui);
};

void queueAnswer(Session& s, const Action& a) { s.ui.queueAnswer(a.choice == 0); }

// A disabled button cannot be clicked: the click is noted and does nothing.
bool clickable(Session& s, Control button) {
  if (s.ui.enabled(button)) return true;
  std::string caption = s.ui.text(button);
  std::erase(caption, '&');
  s.result.notes.push_back("\"" + caption + "\" is disabled: the click did nothing.");
  return false;
}

void calibrate(Session& s, const Action&) {
  s.result.calibrationAsked = true;
  s.result.lastCalibrationSucceeded = clickable(s, Control::Button3) && calibrateImage(s.state, s.ui);
}

void pressRemoveOutliers(Session& s, const Action&) {
  if (clickable(s, Control::Button7)) removeOutliers(s.state.results, s.state.measurements, s.ui);
}

void adjustForNomad(Session& s, const Action&) {
  if (clickable(s, Control::nomadBtn)) toggleNomadAdjustment(s.state.results, s.ui);
}

void toggleStar(Session& s, const Action& a) {
  toggleStarOrSortColumn(s.state.results, s.state.measurements, s.ui, 0, static_cast<int>(a.number));
}

void sortColumn(Session& s, const Action& a) {
  toggleStarOrSortColumn(s.state.results, s.state.measurements, s.ui, static_cast<int>(a.number), 1);
}

void chooseReference(Session& s, const Action& a) {
  bool (*const click[])(Ui&) = {makeRedReference, makeGreenReference, makeBlueReference};
  click[a.choice](s.ui);
}

// A File menu item whose dialog answers with the action's path; a disabled
// item (no result yet) is noted and does nothing.
// A save that did not write its files (refused, failed, answered "no", or
// its item disabled) is one a script must hear of.
// AskAndSave is the item's command, given the parts of the session's state
// it uses.
template <Control Item, auto AskAndSave>
void saveThrough(Session& s, const Action& a) {
  bool saved = false;
  if (clickable(s, Item)) {
    s.ui.queueFiles(a.values);
    saved = AskAndSave(s.state, s.ui);
  }
  if (!saved) s.result.saveFailed = true;
}

constexpr auto saveCalibrated = [](CalibrationState& st, Ui& ui) {
  return askAndSaveCalibratedImages(st.settings, st.run, st.images, st.plate, st.catalogue, st.measurements,
                                    st.results, ui);
};
constexpr auto saveTable = [](CalibrationState& st, Ui& ui) {
  return askAndSaveStarTable(st.run, st.images, st.catalogue, st.measurements, st.results, ui);
};
constexpr auto saveSolution = [](CalibrationState& st, Ui& ui) {
  return askAndSavePlateSolution(st.folders, st.images, ui);
};

// The dialog's two optional fields as vellumar-cli takes them: bad text is
// bad usage.
std::string checkPosition(const std::string& value) {
  if (parsePositionText(value)) return {};
  return "--solve-near needs RA,DEC[,RADIUS]: degrees (83.82,-5.39) or hours and degrees (5:35:17,-5:23:28), "
         "the radius in degrees";
}

std::string checkScale(const std::string& value) {
  if (parseScaleText(value)) return {};
  return "--solve-scale needs the arc seconds a pixel, a number above 0 and at most 3600";
}

void solvePlate(Session& s, const Action&) { solvePlateNow(s); }

// --- settings of the run ---

std::string useFolder(Options& o, const Action& a) {
  if (!o.actions.empty()) return "--folder must come before every action";
  o.folder = a.values[0];
  return {};
}

// A switch of the run: --json, --save-settings, --help, --version.
template <bool Options::*Switch>
std::string turnOn(Options& o, const Action&) {
  o.*Switch = true;
  return {};
}

constexpr int64_t largestRow = std::numeric_limits<int32_t>::max();

std::vector<ActionRow> makeTable() {
  return {
      {"--folder", folder("DIR"),
       "(first) the program's folder: settings file, catalogue answer, temporary copies", nullptr, useFolder},
      {"--method", words({"classic", "sextractor", "relaxed"}), "the Calibration Method menu", chooseMethod},
      {"--mirror", number("N", 1, static_cast<int64_t>(mirrorTable.size())), "the N-th Server menu entry",
       chooseMirror},
      {"--catalogue", words({"nomad", "gaia"}), "the Catalogue menu: NOMAD or Gaia DR3 synthetic photometry",
       chooseCatalogue},
      {"--grid", words(gridSizeWords()), "the GridSize menu", chooseGrid},
      // In the ApertureSize menu's order.
      {"--aperture", words({"auto", "3", "5", "7", "9", "11"}), "the ApertureSize menu", chooseAperture},
      {"--photometry", words({"local", "centers"}), "the Photometry Method menu", choosePhotometry},
      // The typed fields in the users' words, each the same typing as --set.
      {"--min-mag", text("MAG", nullptr), "type MAG into the Magnitude Min field (edMinMag)",
       typeField<Control::edMinMag>},
      {"--max-mag", text("MAG", nullptr), "type MAG into the Magnitude Max field (edMaxMag)",
       typeField<Control::edMaxMag>},
      {"--min-flux", text("FLUX", nullptr), "type FLUX into the Min. Flux field (minStar)",
       typeField<Control::minStar>},
      {"--dead-zone", text("PIXELS", nullptr),
       "type PIXELS into the Dead Zone Border field (deadZone), then leave it", typeField<Control::deadZone>},
      {"--bv", text("MIN:MAX", checkBv), "type the b-v window's MIN and MAX (bvMin, bvMax)",
       typeFields<Control::bvMin, Control::bvMax, ':'>},
      {"--vr", text("MIN:MAX", checkVr), "type the v-r window's MIN and MAX (vrMin, vrMax)",
       typeFields<Control::vrMin, Control::vrMax, ':'>},
      {"--nomad-constants", text("G,B", checkNomadConstants),
       "type the NOMAD adjustment constants, green and blue (grnConstant, blueConstant)",
       typeFields<Control::grnConstant, Control::blueConstant, ','>},
      {"--red-field", text("TEXT", nullptr), "type TEXT into the Red field (Edit1) without choosing a file",
       typeField<Control::Edit1>},
      {"--green-field", text("TEXT", nullptr),
       "type TEXT into the Green field (Edit2) without choosing a file", typeField<Control::Edit2>},
      {"--blue-field", text("TEXT", nullptr), "type TEXT into the Blue field (Edit3) without choosing a file",
       typeField<Control::Edit3>},
      {"--wcs-field", text("TEXT", nullptr),
       "type TEXT into the WCS File field (Edit5) without choosing a file", typeField<Control::Edit5>},
      {"--use-red-file", nothing(),
       "type \"Using Red File\" into the WCS File field: the red image's plate solution (Classic)",
       typeUsingRedFile},
      {"--set", text("CONTROL=TEXT", checkTyping),
       "type TEXT into an edit field by its control name (edMinMag, deadZone, bvMin, Edit5, ...)", typeText},
      {"--check", text("CONTROL=on|off", checkTick),
       "tick or clear flipForPixInsight, forcePixInsight or TryOtherMirrors1", tick},
      {"--red", path("PATH"), "double-click the Red field and choose PATH", chooseFiles<chooseRed>},
      {"--green", path("PATH"), "double-click the Green field and choose PATH", chooseFiles<chooseGreen>},
      {"--blue", path("PATH"), "double-click the Blue field and choose PATH", chooseFiles<chooseBlue>},
      {"--wcs", path("PATH"), "double-click the WCS File field and choose PATH", chooseFiles<chooseWcs>},
      {"--rgb", paths("PATH..."), "choose several files at once in the Red field (sorted by FILTER)",
       chooseFiles<chooseRed>},
      {"--answer", words({"yes", "no"}), "the answer to the next yes/no question (default no)", queueAnswer},
      {"--calibrate", nothing(), "\"Calibrate Image\"", calibrate},
      {"--remove-outliers", nothing(), "\"Remove Outliers\"", pressRemoveOutliers},
      {"--nomad", nothing(), "the NOMAD adjustment button", adjustForNomad},
      {"--toggle", number("ROW", 0, largestRow), "double-click a star's use flag; row 0 is the title row",
       toggleStar},
      {"--sort", number("COLUMN", 1, 8), "double-click a cell of a column", sortColumn},
      {"--reference", words({"red", "green", "blue"}), "double-click a factor label", chooseReference},
      {"--save-calibrated", folder("FOLDER"), "File -> Save Calibrated Images into FOLDER",
       saveThrough<Control::SaveCalibratedImages1, saveCalibrated>},
      {"--save-table", path("FILE"), "File -> Save Star Table as FILE (CSV)",
       saveThrough<Control::SaveStarTable1, saveTable>},
      {"--solve", nothing(), "File -> Solve Plate: solve the chosen images' plate with astrometry.net",
       solvePlate},
      {"--solve-near", text("RA,DEC[,R]", checkPosition),
       "the solve's position: degrees, or hours and degrees; R the radius searched, degrees",
       typeField<Control::solveNear>},
      {"--solve-scale", text("ARCSEC", checkScale), "the solve's pixel scale, arc seconds a pixel",
       typeField<Control::solveScale>},
      {"--save-solution", path("FILE"), "File -> Save Plate Solution as FILE",
       saveThrough<Control::SavePlateSolution1, saveSolution>},
      {"--json", nothing(), "print the final window as JSON instead of text", nullptr,
       turnOn<&Options::json>},
      {"--save-settings", nothing(), "write the settings file at the end", nullptr,
       turnOn<&Options::saveSettings>},
      {"--help", nothing(), "print this text and exit", nullptr, turnOn<&Options::help>},
      {"--version", nothing(), "print the version and exit", nullptr, turnOn<&Options::version>},
  };
}

}  // namespace

const std::vector<ActionRow>& actionTable() {
  static const std::vector<ActionRow> table = makeTable();
  return table;
}

const ActionRow* findAction(std::string_view name) {
  for (const ActionRow& row : actionTable())
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace vellumar::cli
