/*
 * Keeps the photometric catalogue the user picked and makes the menu, captions and controls agree
 * with it. Two values must not be confused: the settings hold the choice for the next run, while
 * the stars in hand carry the catalogue they came from, and the two differ between a new choice
 * and the next run. A choice is stored first and then drawn from the stored value. The last two
 * functions turn the choice into its settings word and back.
 */
#include "run/catalogue_choice.h"

#include "catalogue/catalogue_name.h"
#include "core/control_defaults.h"
#include "core/number_text.h"

namespace vellumar {

namespace {

void choose(MenuSettings& settings, const CatalogueStars& catalogue, const Results& results, Ui& ui,
            PhotometryCatalogue chosen) {
  // Stored before the display is refreshed, because showCatalogueChoice reads the choice from
  // settings and would otherwise draw the previous one.
  settings.catalogue = chosen;
  settings.catalogueChosen = true;
  showCatalogueChoice(settings, catalogue, results, ui);
}

}  // namespace

void chooseNomadCatalogue(MenuSettings& settings, const CatalogueStars& catalogue, const Results& results,
                          Ui& ui) {
  choose(settings, catalogue, results, ui, PhotometryCatalogue::nomad);
}

void chooseGaiaCatalogue(MenuSettings& settings, const CatalogueStars& catalogue, const Results& results,
                         Ui& ui) {
  choose(settings, catalogue, results, ui, PhotometryCatalogue::gaia);
}

void showCatalogueChoice(const MenuSettings& settings, const CatalogueStars& catalogue,
                         const Results& results, Ui& ui) {
  const bool gaia = settings.catalogue == PhotometryCatalogue::gaia;
  // Both items are cleared before one is checked, so exactly one ends up checked whatever the menu
  // showed before.
  ui.setChecked(Control::NomadCatalogue1, false);
  ui.setChecked(Control::GaiaCatalogue1, false);
  ui.setChecked(gaia ? Control::GaiaCatalogue1 : Control::NomadCatalogue1, true);
  ui.setText(Control::Form1, gaia ? gaiaWindowCaption : controlDefault(Control::Form1).text);
  ui.setText(Control::bvPanel, gaia ? gaiaColourPanelTitle : controlDefault(Control::bvPanel).text);
  ui.setText(Control::gbPanel, gaia ? gaiaNomadPanelTitle : controlDefault(Control::gbPanel).text);
  ui.setEnabled(Control::grnConstant, !gaia);
  ui.setEnabled(Control::blueConstant, !gaia);
  // The button switches the constants of a result on screen: it stays for a
  // NOMAD result, whatever the next run asks.
  const bool nomadResult = !results.resultFileSet.empty() && nomadAdjustmentApplies(catalogue);
  // This call can disable the button but never enables it: going back to NOMAD leaves the button
  // in the state it had.
  if (gaia && !nomadResult) ui.setEnabled(Control::nomadBtn, false);
}

void showResultCatalogue(const CatalogueStars& catalogue, Ui& ui) {
  ui.setText(Control::catalogueLabel, "Catalogue: " + photometryCatalogueName(catalogue));
}

bool nomadAdjustmentApplies(const CatalogueStars& catalogue) {
  return catalogue.starsCatalogue == PhotometryCatalogue::nomad;
}

bool gaiaInPlay(const MenuSettings& settings, const CatalogueStars& catalogue) {
  // Either side is enough. After a Gaia run, choosing NOMAD again still gives true until the stars
  // themselves are replaced.
  return settings.catalogue == PhotometryCatalogue::gaia ||
         catalogue.starsCatalogue == PhotometryCatalogue::gaia;
}

bool isCatalogueControl(Control control) {
  return control == Control::Catalogue1 || control == Control::NomadCatalogue1 ||
         control == Control::GaiaCatalogue1 || control == Control::catalogueLabel;
}

std::string catalogueSettingText(PhotometryCatalogue catalogue) {
  return catalogue == PhotometryCatalogue::gaia ? "gaia" : "nomad";
}

std::optional<PhotometryCatalogue> catalogueOfSettingText(const std::string& text) {
  std::string word(trimBlanks(text));
  // ASCII letters alone are lowered, independent of the locale: " GAIA " is trimmed, becomes
  // "gaia" and matches below.
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (word == "nomad") return PhotometryCatalogue::nomad;
  if (word == "gaia") return PhotometryCatalogue::gaia;
  return std::nullopt;
}

}  // namespace vellumar
