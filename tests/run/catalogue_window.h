// A window started over a scratch program folder with a catalogue chosen in
// its Catalogue menu, its VizieR mirrors and its first TAP service pointed
// at one loopback server, and the four images of a synthetic field chosen as
// a user chooses them.
#pragma once

#include "core/calibration_state.h"
#include "core/headless_ui.h"
#include "support/http_server.h"
#include "support/scratch_folder.h"
#include "synthetic_sky/synthetic_sky.h"

namespace vellumar::testing {

// The field's red, green, blue and plate-solved images chosen by
// double-clicking their fields, in that order.
void chooseFieldImages(CalibrationState& state, HeadlessUi& ui, const synthetic::SyntheticField& field);

struct CatalogueWindow {
  ScratchFolder folder;
  CalibrationState state;
  HeadlessUi ui;
  CatalogueWindow(PhotometryCatalogue catalogue, const LoopbackHttpServer& server);
  // The field's red, green, blue and plate-solved images chosen by
  // double-clicking their fields.
  void choose(const synthetic::SyntheticField& field);
};

}  // namespace vellumar::testing
