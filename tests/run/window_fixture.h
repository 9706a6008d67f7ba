// A main window started over a scratch program folder: the settings file to
// start with, the state, the headless controls, and helpers to read back the
// check marks of the menu groups.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "run/settings_file.h"
#include "run/startup.h"
#include "run/window_commands.h"
#include "support/scratch_folder.h"

namespace vellumar::testing {

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() { state.programFolder = scratch.path(); }

  std::filesystem::path settingsFile() const { return scratch.file("VellNOMAD.ini"); }

  // Starts the window, with this settings file when one is given.
  void start(const std::optional<std::string>& settings = std::nullopt,
             std::vector<std::string> parameters = {}) {
    if (settings) writeFile(settingsFile(), *settings);
    StartupOptions options;
    options.parameters = std::move(parameters);
    options.fetchNotices = false;
    ASSERT_TRUE(startUp(state, ui, options)) << ::testing::PrintToString(ui.messages());
  }

  // The rows of parameterised tests read these too.
 public:
  // The items of a group that carry a check mark.
  std::vector<std::string> checkedOf(std::initializer_list<Control> group) const {
    std::vector<std::string> names;
    for (Control c : group)
      if (ui.checked(c)) names.emplace_back(controlName(c));
    return names;
  }
  std::vector<std::string> checkedGridItems() const {
    return checkedOf({Control::Grid5x51, Control::Grid7x71, Control::Grid10x101,
                      Control::Grid14x141, Control::Grid20x201});
  }
  std::vector<std::string> checkedApertureItems() const {
    return checkedOf({Control::ApertureAuto1, Control::Aperture3x31, Control::Aperture5x51,
                      Control::Aperture7x71, Control::Aperture9x91, Control::Aperture11x111});
  }
  std::vector<std::string> checkedMethodItems() const {
    return checkedOf({Control::Vellumar1, Control::SExtractor1, Control::SExtractor2,
                      Control::Manual1});
  }
  std::vector<std::string> checkedServerItems() const {
    return checkedOf({Control::vizierFrance, Control::CambridgeUSA1, Control::CambridgeUK1,
                      Control::VictoriaCanada1, Control::PuneIndia1, Control::MoscowRussia1,
                      Control::BeijngChina1, Control::HiloHawaii1});
  }
  std::vector<std::string> shownFamily() const {
    return {ui.text(Control::edMinMag), ui.text(Control::edMaxMag), ui.text(Control::minStar)};
  }
  static std::vector<std::string> family(const tDefaultSettings& s) {
    return {s.minMag, s.maxMag, s.minStarVal};
  }

 protected:
  ScratchFolder scratch;
  CalibrationState state;
  HeadlessUi ui;
};

using Names = std::vector<std::string>;

}  // namespace vellumar::testing
