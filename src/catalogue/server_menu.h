// The Server menu: one entry per VizieR mirror, the two numbers each entry
// sets, and the base address of each mirror.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/controls.h"
#include "core/state/catalogue_stars.h"
#include "core/state/menu_settings.h"
#include "core/state/site_addresses.h"
#include "core/ui.h"

namespace vellumar {

// One Server menu entry. `serverIndex` picks the address the download uses;
// `serverLoc` is the menu position, which the settings file stores.
struct MirrorEntry {
  Control item;
  const char* caption;  // the menu caption, trailing blanks included
  int32_t serverIndex;
  int32_t serverLoc;
};

// The Server menu in menu order (serverLoc 1 to 8).
extern const std::array<MirrorEntry, 8> mirrorTable;

// mirrorEntry: the entry of a Server menu item; nothing for any other control.
std::optional<MirrorEntry> mirrorEntry(Control item);

// serverEntry: the Server menu item at a menu position (serverLoc 1 to 8);
// nothing for any other value. The settings reader and `--mirror N` choose
// entries this way.
std::optional<Control> serverEntry(int serverLoc);

// selectServer: a click on a Server menu entry. Writes catalogue.serverIndex
// and settings.serverLoc (the entry's numbers), serverLabel "Downloading from " + the
// entry's caption, the entry alone checked. False, nothing changed, for a
// control that is no Server entry.
bool selectServer(MenuSettings& settings, CatalogueStars& catalogue, Ui& ui, Control entry);

// serverBaseAddress: the configured address (addresses.serverAddress) of a
// mirror by serverIndex (scheme, host, "/viz-bin/asu-tsv?") for 2 to 9, empty for any other index.
std::string serverBaseAddress(const SiteAddresses& addresses, int32_t serverIndex);

// setTryOtherMirrors: the Server menu check "Try Other Mirrors": sets
// settings.tryOtherMirrors and the check of TryOtherMirrors1. Never fails.
void setTryOtherMirrors(MenuSettings& settings, Ui& ui, bool on);
// toggleTryOtherMirrors: a click on that check turns it over.
void toggleTryOtherMirrors(MenuSettings& settings, Ui& ui);

// mirrorsToTry: the mirrors a download tries, in order: the chosen one
// (catalogue.serverIndex), then, with settings.tryOtherMirrors, every other
// Server entry in menu order whose base address (serverBaseAddress of
// `addresses`) is not one already in the list (asking the
// same host again is no other mirror). Nothing when no mirror is chosen
// (serverIndex outside 2 to 9): the download then tries the empty address
// alone. Never fails.
std::vector<MirrorEntry> mirrorsToTry(const MenuSettings& settings, const SiteAddresses& addresses,
                                      const CatalogueStars& catalogue);

}  // namespace vellumar
