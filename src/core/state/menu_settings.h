// The settings the menus and the settings families hold. Written by the
// menu commands (run/window_commands, catalogue/server_menu), start-up and
// the settings file (run/startup, run/settings_file); read by the steps
// that measure and download.
#pragma once

#include <array>
#include <cstdint>

#include "core/constants.h"
#include "core/records.h"
#include "core/state/photometry_catalogue.h"

namespace vellumar {

struct MenuSettings {
  // The one record of the method in force: 1 Classic, 2 SExtractor,
  // 3 SExtractor Relaxed; 0 none chosen (measured as Classic).
  int32_t calibrationMethod = 0;
  int32_t serverLoc = 0;          // 1..8, Server menu order; 0 none chosen
  int32_t GridSize = 10;          // n x n background cells
  int32_t ApertureSize = 0;       // 0 Auto, 1..5 for 3x3 .. 11x11
  int32_t PhotometricMethod = localBackground;

  // The settings families (indexed by classicSettings, sextractorSettings):
  // magnitude limits and minimum flux as typed, and the family in force.
  std::array<tDefaultSettings, 3> defaultSettings;
  int32_t currentSettings = classicSettings;

  // Server menu "Try Other Mirrors": a failed download tries the other
  // mirrors. Off in a bare state; start-up's settings read turns it on
  // unless the settings file says "0".
  bool tryOtherMirrors = false;

  // The Catalogue menu: the catalogue the next run asks and measures with
  // (run/catalogue_choice). NOMAD unless the user or the settings file
  // chose another.
  PhotometryCatalogue catalogue = PhotometryCatalogue::nomad;
  // A catalogue was chosen (its menu, --catalogue, or the settings file's
  // "catalogue" key): only then does the settings file get the key.
  bool catalogueChosen = false;
};

}  // namespace vellumar
