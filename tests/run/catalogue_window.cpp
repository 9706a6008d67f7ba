/*
 * Builds a started window whose catalogue requests go to a loopback server, and feeds it a field's
 * images through the same selection calls the program uses. The constructor's order matters:
 * start-up first, then the addresses, then the catalogue choice.
 */
#include "catalogue_window.h"

#include <gtest/gtest.h>

#include "run/catalogue_choice.h"
#include "run/startup.h"
#include "selection/image_selection.h"

namespace vellumar::testing {

CatalogueWindow::CatalogueWindow(PhotometryCatalogue catalogue, const LoopbackHttpServer& server) {
  state.folders.programFolder = folder.path();
  StartupOptions options;
  options.fetchNotices = false;
  // EXPECT, since ASSERT returns from its function and can't be used in a constructor.
  EXPECT_TRUE(startUp(state, ui, options)) << ::testing::PrintToString(ui.messages());
  for (std::string& address : state.addresses.serverAddress) address = server.mirrorAddress();
  // Set after startUp, which reads these bases from the settings; the two empty ones leave no
  // outside service.
  state.addresses.gaiaTapServices = {{server.baseUrl() + "/tap", "", ""}};
  if (catalogue == PhotometryCatalogue::gaia)
    chooseGaiaCatalogue(state.settings, state.catalogue, state.results, ui);
  else
    chooseNomadCatalogue(state.settings, state.catalogue, state.results, ui);
}

// Each file is queued just before the dialog that takes it.
void chooseFieldImages(CalibrationState& state, HeadlessUi& ui, const synthetic::SyntheticField& field) {
  ui.queueFiles({field.red.string()});
  askAndChooseRedImages(state.images, state.plate, state.solving, state.settings, ui);
  ui.queueFiles({field.green.string()});
  askAndChooseGreenImage(state.images, ui);
  ui.queueFiles({field.blue.string()});
  askAndChooseBlueImage(state.images, ui);
  ui.queueFiles({field.wcs.string()});
  askAndChooseWcsFile(state.images, state.plate, state.solving, ui);
}

void CatalogueWindow::choose(const synthetic::SyntheticField& field) { chooseFieldImages(state, ui, field); }

}  // namespace vellumar::testing
