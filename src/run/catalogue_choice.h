// The Catalogue menu: NOMAD (from a VizieR mirror, the program's first
// catalogue and the default) or Gaia DR3's synthetic photometry (from a TAP
// service); what the window shows of the choice, and the choice's text in
// the settings file.
//
// With NOMAD chosen and NOMAD's stars in hand, every control shows what it
// showed before there was a choice: the menu's own controls are the only
// ones added (see gaiaInPlay).
#pragma once

#include <optional>
#include <string>

#include "core/state/catalogue_stars.h"
#include "core/state/menu_settings.h"
#include "core/state/photometry_catalogue.h"
#include "core/state/results.h"
#include "core/ui.h"

namespace vellumar {

// The captions that name the catalogue while Gaia is chosen (NOMAD's are the
// controls' own defaults).
inline constexpr const char* gaiaWindowCaption = "Vellumar - Gaia DR3 Data - Version 1.0";
inline constexpr const char* gaiaColourPanelTitle = "Using Gaia DR3 Data";
inline constexpr const char* gaiaNomadPanelTitle = "NOMAD Green && Blue Adjustment Constants: for NOMAD only";

// chooseNomadCatalogue ("NOMAD", NomadCatalogue1) and chooseGaiaCatalogue
// ("Gaia DR3 synthetic photometry", GaiaCatalogue1): catalogue := that one,
// catalogueChosen := true (the settings file keeps the choice), then
// showCatalogueChoice. The next run asks and measures with it; the result
// on screen stays as it is.
void chooseNomadCatalogue(MenuSettings& settings, const CatalogueStars& catalogue, const Results& results,
                          Ui& ui);
void chooseGaiaCatalogue(MenuSettings& settings, const CatalogueStars& catalogue, const Results& results,
                         Ui& ui);

// showCatalogueChoice: the controls of the choice in `settings`: the chosen
// item of the Catalogue menu alone checked; for NOMAD the window's caption
// (Form1), the colour window's title (bvPanel) and the NOMAD constants'
// title (gbPanel) as the controls first show them and grnConstant and
// blueConstant enabled; for Gaia gaiaWindowCaption, gaiaColourPanelTitle
// and gaiaNomadPanelTitle, the two constants disabled (they correct NOMAD's
// photographic bands only), and the NOMAD button (nomadBtn) disabled unless
// the result on screen (resultFileSet) is made of NOMAD's stars, on which it
// still acts. Never fails.
void showCatalogueChoice(const MenuSettings& settings, const CatalogueStars& catalogue,
                         const Results& results, Ui& ui);

// showResultCatalogue: catalogueLabel := "Catalogue: " + the name of the
// catalogue the stars came from (photometryCatalogueName). Never fails.
void showResultCatalogue(const CatalogueStars& catalogue, Ui& ui);

// nomadAdjustmentApplies: the stars in hand are NOMAD's, so the NOMAD button
// acts on their result. Never fails.
bool nomadAdjustmentApplies(const CatalogueStars& catalogue);

// gaiaInPlay: Gaia is chosen, or the stars in hand (and so any result on
// screen) are Gaia's. While it is false the catalogue is as it always was,
// and the reports leave out the Catalogue menu's controls and state.
bool gaiaInPlay(const MenuSettings& settings, const CatalogueStars& catalogue);

// isCatalogueControl: Catalogue1, NomadCatalogue1, GaiaCatalogue1 or
// catalogueLabel.
bool isCatalogueControl(Control control);

// catalogueSettingText: "nomad" or "gaia", as the settings file and
// vellumar-cli's --catalogue write it.
std::string catalogueSettingText(PhotometryCatalogue catalogue);

// catalogueOfSettingText: the catalogue of "nomad" or "gaia" (letter case
// and blanks around ignored); nothing for any other text.
std::optional<PhotometryCatalogue> catalogueOfSettingText(const std::string& text);

}  // namespace vellumar
