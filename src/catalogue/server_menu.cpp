#include "catalogue/server_menu.h"

namespace vellumar {

const std::array<MirrorEntry, 8> mirrorTable = {{
    {Control::vizierFrance, "Strasbourg, France ", 2, 1},
    {Control::CambridgeUSA1, "Cambridge, USA", 8, 2},
    {Control::CambridgeUK1, "Cambridge, UK", 4, 3},
    {Control::VictoriaCanada1, "CADC, Canada", 3, 4},
    {Control::PuneIndia1, "IUCAA, India", 5, 5},
    {Control::MoscowRussia1, "SAAO, South Africa", 6, 6},
    {Control::BeijngChina1, "Beijng, China ", 7, 7},
    {Control::HiloHawaii1, "UKIRT, Hawaii", 9, 8},
}};

std::optional<MirrorEntry> mirrorEntry(Control item) {
  for (const MirrorEntry& entry : mirrorTable)
    if (entry.item == item) return entry;
  return std::nullopt;
}

std::optional<Control> serverEntry(int serverLoc) {
  for (const MirrorEntry& entry : mirrorTable)
    if (entry.serverLoc == serverLoc) return entry.item;
  return std::nullopt;
}

bool selectServer(MenuSettings& settings, CatalogueStars& catalogue, Ui& ui, Control entry) {
  std::optional<MirrorEntry> chosen = mirrorEntry(entry);
  if (!chosen) return false;
  ui.setText(Control::serverLabel, std::string("Downloading from ") + chosen->caption);
  catalogue.serverIndex = chosen->serverIndex;
  settings.serverLoc = chosen->serverLoc;
  for (const MirrorEntry& other : mirrorTable) ui.setChecked(other.item, false);
  ui.setChecked(chosen->item, true);
  return true;
}

std::string serverBaseAddress(const SiteAddresses& addresses, int32_t serverIndex) {
  if (serverIndex < 2 || serverIndex > 9) return {};
  return addresses.serverAddress[static_cast<size_t>(serverIndex)];
}

void setTryOtherMirrors(MenuSettings& settings, Ui& ui, bool on) {
  settings.tryOtherMirrors = on;
  ui.setChecked(Control::TryOtherMirrors1, on);
}

void toggleTryOtherMirrors(MenuSettings& settings, Ui& ui) {
  setTryOtherMirrors(settings, ui, !settings.tryOtherMirrors);
}

std::vector<MirrorEntry> mirrorsToTry(const MenuSettings& settings, const SiteAddresses& addresses,
                                      const CatalogueStars& catalogue) {
  std::vector<MirrorEntry> order;
  for (const MirrorEntry& entry : mirrorTable)
    if (entry.serverIndex == catalogue.serverIndex) order.push_back(entry);
  if (order.empty() || !settings.tryOtherMirrors) return order;
  for (const MirrorEntry& entry : mirrorTable) {
    bool known = false;
    for (const MirrorEntry& taken : order)
      known = known || serverBaseAddress(addresses, taken.serverIndex) ==
                           serverBaseAddress(addresses, entry.serverIndex);
    if (!known) order.push_back(entry);
  }
  return order;
}

}  // namespace vellumar
