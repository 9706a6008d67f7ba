#include "cli/session.h"

#include <map>

#include "calibration/nomad_adjustment.h"
#include "calibration/outlier_removal.h"
#include "calibration/star_table_interaction.h"
#include "catalogue/server_menu.h"
#include "run/calibration_run.h"
#include "run/settings_file.h"
#include "run/startup.h"
#include "run/window_commands.h"
#include "selection/image_selection.h"

namespace vellumar::cli {

namespace {

// The Server menu in menu order.
const Control serverMenu[] = {Control::vizierFrance,    Control::CambridgeUSA1, Control::CambridgeUK1,
                              Control::VictoriaCanada1, Control::PuneIndia1,    Control::MoscowRussia1,
                              Control::BeijngChina1,    Control::HiloHawaii1};

// The edit fields a user can type into.
bool isEditField(Control c) {
  switch (c) {
    case Control::Edit1: case Control::Edit2: case Control::Edit3: case Control::Edit5:
    case Control::edMinMag: case Control::edMaxMag: case Control::minStar: case Control::deadZone:
    case Control::bvMin: case Control::bvMax: case Control::vrMin: case Control::vrMax:
    case Control::grnConstant: case Control::blueConstant:
      return true;
    default:
      return false;
  }
}

std::pair<std::string, std::string> splitAssignment(const std::string& text) {
  size_t eq = text.find('=');
  return {text.substr(0, eq), text.substr(eq + 1)};
}

// Double-clicks a file field with the dialog answering `files`.
void chooseFiles(CalibrationState& state, HeadlessUi& ui, const std::string& option,
                 std::vector<std::string> files) {
  ui.queueFiles(std::move(files));
  if (option == "--red" || option == "--rgb") Edit1DblClick(state, ui);
  else if (option == "--green") Edit2DblClick(state, ui);
  else if (option == "--blue") Edit3DblClick(state, ui);
  else Edit5DblClick(state, ui);
}

// A disabled button cannot be clicked: the click is noted and does nothing.
bool clickable(const HeadlessUi& ui, Control button, SessionResult& result) {
  if (ui.enabled(button)) return true;
  std::string caption = ui.text(button);
  std::erase(caption, '&');
  result.notes.push_back("\"" + caption + "\" is disabled: the click did nothing.");
  return false;
}

}  // namespace

SessionResult runSession(CalibrationState& state, HeadlessUi& ui, const Options& options,
                         std::string& usageError) {
  SessionResult result;
  StartupOptions startup;
  startup.fetchNotices = false;
  FormCreate(state, ui, startup);

  for (const Action& action : options.actions) {
    const std::string& o = action.option;
    const std::string value = action.values.empty() ? std::string() : action.values[0];
    if (o == "--method") {
      if (value == "classic") Vellumar1Click(state, ui);
      else if (value == "sextractor") SExtractor1Click(state, ui);
      else SExtractor2Click(state, ui);
    } else if (o == "--mirror") {
      selectServer(state, ui, serverMenu[std::stoi(value) - 1]);
    } else if (o == "--grid") {
      GridSizeClick(state, ui, *gridSizeItem(std::stoi(value)));
    } else if (o == "--aperture") {
      static const std::map<std::string, int> index = {{"auto", 0}, {"3", 1}, {"5", 2},
                                                       {"7", 3},    {"9", 4}, {"11", 5}};
      ApertureSizeClick(state, ui, *apertureSizeItem(index.at(value)));
    } else if (o == "--photometry") {
      if (value == "local") UseLocalBackground1Click(state, ui);
      else StarCentersOnly1Click(state, ui);
    } else if (o == "--set") {
      auto [name, text] = splitAssignment(value);
      std::optional<Control> control = controlByName(name);
      if (!control || !isEditField(*control)) {
        usageError = "--set: " + name + " is not an edit field";
        break;
      }
      ui.setText(*control, text);
      if (*control == Control::Edit5) Edit5Change(state, ui);
      if (*control == Control::deadZone) deadZoneExit(state, ui);
    } else if (o == "--check") {
      auto [name, text] = splitAssignment(value);
      std::optional<Control> control = controlByName(name);
      if (!control || (*control != Control::flipForPixInsight && *control != Control::forcePixInsight) ||
          (text != "on" && text != "off")) {
        usageError = "--check needs flipForPixInsight or forcePixInsight =on|off";
        break;
      }
      ui.setChecked(*control, text == "on");
    } else if (o == "--red" || o == "--green" || o == "--blue" || o == "--wcs" || o == "--rgb") {
      chooseFiles(state, ui, o, action.values);
    } else if (o == "--answer") {
      ui.queueAnswer(value == "yes");
    } else if (o == "--calibrate") {
      result.calibrationAsked = true;
      result.lastCalibrationSucceeded = clickable(ui, Control::Button3, result) && Button3Click(state, ui);
    } else if (o == "--remove-outliers") {
      if (clickable(ui, Control::Button7, result)) Button7Click(state, ui);
    } else if (o == "--nomad") {
      if (clickable(ui, Control::nomadBtn, result)) nomadBtnClick(state, ui);
    } else if (o == "--toggle") {
      StringGrid1DblClick(state, ui, 0, std::stoi(value));
    } else if (o == "--sort") {
      StringGrid1DblClick(state, ui, std::stoi(value), 1);
    } else if (o == "--reference") {
      if (value == "red") rFactDblClick(state, ui);
      else if (value == "green") gFactDblClick(state, ui);
      else bFactDblClick(state, ui);
    }
  }

  FormClose(state, ui, options.saveSettings);
  return result;
}

}  // namespace vellumar::cli
