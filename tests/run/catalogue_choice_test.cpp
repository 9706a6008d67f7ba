// The Catalogue menu: its key in the settings file, what the window shows of
// each choice, and that NOMAD chosen again shows what the window always
// showed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/control_defaults.h"
#include "run/catalogue_choice.h"
#include "window_fixture.h"

namespace vellumar::testing {
namespace {

using CatalogueSetting = WindowTest;

TEST_F(CatalogueSetting, IsReadAtStartUpAndWrittenOnlyOnceChosen) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // the value of "catalogue"; nothing: no key
    PhotometryCatalogue chosen;
    std::vector<std::string> messages;
    std::optional<std::string> written;  // the key's value after the close; nothing: no key
  };
  const Case cases[] = {
      {"noKey", std::nullopt, PhotometryCatalogue::nomad, {}, std::nullopt},
      {"nomad", "nomad", PhotometryCatalogue::nomad, {}, "nomad"},
      {"gaia", "gaia", PhotometryCatalogue::gaia, {}, "gaia"},
      {"anyLetterCase", " Gaia", PhotometryCatalogue::gaia, {}, "gaia"},
      {"another",
       "tycho",
       PhotometryCatalogue::nomad,
       {"The catalogue \"tycho\" in VellNOMAD.ini is neither nomad nor gaia.\nThe NOMAD catalogue is used."},
       "nomad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CalibrationState s;
    s.folders.programFolder = scratch.path();
    HeadlessUi u;
    writeFile(settingsFile(), "[Vellumar]\n" + (c.stored ? "catalogue=" + *c.stored + "\n" : std::string()));
    StartupOptions options;
    options.fetchNotices = false;
    ASSERT_TRUE(startUp(s, u, options));
    EXPECT_EQ(u.messages(), c.messages);
    EXPECT_EQ(s.settings.catalogue, c.chosen);
    EXPECT_EQ(u.checked(Control::GaiaCatalogue1), c.chosen == PhotometryCatalogue::gaia);
    EXPECT_EQ(u.checked(Control::NomadCatalogue1), c.chosen == PhotometryCatalogue::nomad);
    ASSERT_TRUE(updateIniFile(s.folders, s.settings, s.solving, u));
    // Written where the file holds it (after today's keys in a new file).
    const std::string file = readFile(settingsFile());
    if (c.written)
      EXPECT_NE(file.find("\ncatalogue=" + *c.written + "\n"), std::string::npos) << file;
    else
      EXPECT_EQ(file.find("catalogue"), std::string::npos) << file;
  }
}

TEST_F(CatalogueSetting, TheTapServicesAreReadAndNeverWritten) {
  start("[Vellumar]\ngaiaTapService1=http://127.0.0.1:9/tap\ngaiaTapService3=\n");
  EXPECT_EQ(state.addresses.gaiaTapServices.bases,
            (std::array<std::string, 3>{"http://127.0.0.1:9/tap", defaultGaiaTapBases[1], ""}));
  chooseGaiaCatalogue(state.settings, state.catalogue, state.results, ui);
  ASSERT_TRUE(updateIniFile(state.folders, state.settings, state.solving, ui));
  EXPECT_EQ(readFile(settingsFile()).find("gaiaTapService2"), std::string::npos);
}

using CatalogueMenu = WindowTest;

// Every control's text, check, enabled and visible state.
std::vector<std::string> controlStates(const HeadlessUi& ui) {
  std::vector<std::string> states;
  for (int i = 0; i < controlCount; ++i) {
    const Control c = static_cast<Control>(i);
    states.push_back(std::string(controlName(c)) + "|" + ui.text(c) + "|" + std::to_string(ui.checked(c)) +
                     std::to_string(ui.enabled(c)) + std::to_string(ui.visible(c)));
  }
  return states;
}

TEST_F(CatalogueMenu, GaiaSaysTheNomadConstantsAreNomadsAndNomadAgainShowsTheWindowAsItWas) {
  start();
  const std::vector<std::string> asStarted = controlStates(ui);
  EXPECT_EQ(state.settings.catalogueChosen, false);

  chooseGaiaCatalogue(state.settings, state.catalogue, state.results, ui);
  EXPECT_EQ(state.settings.catalogue, PhotometryCatalogue::gaia);
  EXPECT_TRUE(state.settings.catalogueChosen);
  EXPECT_EQ(checkedOf({Control::NomadCatalogue1, Control::GaiaCatalogue1}), Names{"GaiaCatalogue1"});
  EXPECT_EQ(ui.text(Control::Form1), "Vellumar - Gaia DR3 Data - Version 1.0");
  EXPECT_EQ(ui.text(Control::bvPanel), "Using Gaia DR3 Data");
  EXPECT_EQ(ui.text(Control::gbPanel), "NOMAD Green && Blue Adjustment Constants: for NOMAD only");
  for (Control c : {Control::grnConstant, Control::blueConstant, Control::nomadBtn})
    EXPECT_FALSE(ui.enabled(c)) << controlName(c);
  EXPECT_TRUE(gaiaInPlay(state.settings, state.catalogue));

  // A method change resets the colour window, not the catalogue's titles.
  chooseSExtractorMethod(state.settings, ui);
  chooseClassicMethod(state.settings, ui);
  EXPECT_EQ(ui.text(Control::bvPanel), "Using Gaia DR3 Data");

  chooseNomadCatalogue(state.settings, state.catalogue, state.results, ui);
  EXPECT_FALSE(gaiaInPlay(state.settings, state.catalogue));
  std::vector<std::string> now = controlStates(ui);
  // The NOMAD button stays off until a result it can act on is shown.
  const size_t button = static_cast<size_t>(Control::nomadBtn);
  EXPECT_EQ(now[button], "nomadBtn|Turn NOMAD Adj OFF|001");
  now[button] = asStarted[button];
  EXPECT_EQ(now, asStarted);
}

}  // namespace
}  // namespace vellumar::testing
