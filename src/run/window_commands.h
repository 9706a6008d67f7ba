// The main window's own commands: the calibration method, the GridSize,
// ApertureSize, Photometry Method and StayOnTop menus, the colour-window
// panel, and the Cancel Download and Close Message buttons. Each menu group
// keeps its value in the menu settings (MenuSettings) and shows it by a
// check mark that the command moves explicitly: every item of the group
// unchecked, then the chosen one checked. Cancel Download sets its flag in
// the run's flags (RunFlags); the other commands touch only the window.
//
// These commands raise no messages of their own; an error raised inside one
// (from the star-table layout, say) propagates to the caller, which reports
// it with its own suffix.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/state/menu_settings.h"
#include "core/state/run_flags.h"
#include "core/ui.h"

namespace vellumar {

// --- Calibration Method menu ---

// chooseClassicMethod ("Vellumar Classic", Vellumar1): the edit fields'
// limits kept in the family they belong to, the colour window reset
// (showCatalogPanel); calibrationMethod 1; Vellumar1 checked,
// SExtractor1, SExtractor2 and Manual1 unchecked; the Photometry Method menu
// enabled, GridSize and ApertureSize enabled exactly when "Use Local
// Background" is checked; Label21 "StdDev", Label22 "RMS", Label28 "WCS
// File"; the Classic family shown.
void chooseClassicMethod(MenuSettings& settings, Ui& ui);

// chooseSExtractorMethod ("SExtractor", SExtractor1): as chooseClassicMethod
// with calibrationMethod 2; SExtractor1 checked, the others unchecked; the
// Photometry Method, GridSize and ApertureSize menus disabled; Label28 "Sum
// File"; the SExtractor family shown.
void chooseSExtractorMethod(MenuSettings& settings, Ui& ui);

// chooseSExtractorRelaxedMethod ("    SExtractor Relaxed", SExtractor2): as
// chooseSExtractorMethod with calibrationMethod 3; SExtractor2 checked,
// SExtractor1 and Vellumar1 unchecked (Manual1 as it was).
void chooseSExtractorRelaxedMethod(MenuSettings& settings, Ui& ui);

// openManualCalculator ("Manual", Manual1): Form1 disabled, the manual
// calculator Form6 shown (it enables Form1 again when it goes away). The
// method in force (calibrationMethod), its check mark and its settings family
// stay as they are: the next calibration measures as the menu shows.
void openManualCalculator(Ui& ui);

// showCatalogPanel: for nomadMode (the only mode there is) bvPanel and
// nomadBtn shown, bvMin "0.6", bvMax "0.7", vrMin "0.2", vrMax "0.6", the
// star table's NOMAD column titles; any other mode changes nothing.
void showCatalogPanel(Ui& ui, int mode);

// --- GridSize, ApertureSize and Photometry Method menus ---

struct MenuChoice {
  Control item;
  int32_t value;
};
// The GridSize menu in menu order: n x n background cells.
extern const std::array<MenuChoice, 5> gridSizeItems;
// The ApertureSize menu in menu order: 0 Auto, 1..5 for 3 x 3 .. 11 x 11.
extern const std::array<MenuChoice, 6> apertureSizeItems;

// gridSizeItem, apertureSizeItem: the menu item of a grid size (5, 7, 10,
// 14, 20) or an aperture index (0..5); nothing for any other value.
std::optional<Control> gridSizeItem(int32_t size);
std::optional<Control> apertureSizeItem(int32_t index);

// chooseGridSize: GridSize takes the item's size; the chosen item alone
// checked. False, nothing changed, for a control that is no GridSize item.
bool chooseGridSize(MenuSettings& settings, Ui& ui, Control item);

// chooseApertureSize: ApertureSize takes the item's index; the chosen item
// alone checked. False, nothing changed, for a control that is no
// ApertureSize item.
bool chooseApertureSize(MenuSettings& settings, Ui& ui, Control item);

// chooseLocalBackground ("Use Local Background", UseLocalBackground1):
// PhotometricMethod 1, the item checked, "Star Centers Only" unchecked, the
// GridSize and ApertureSize menus enabled.
void chooseLocalBackground(MenuSettings& settings, Ui& ui);

// chooseStarCentersOnly ("Star Centers Only", StarCentersOnly1):
// PhotometricMethod 2, the item checked, "Use Local Background" unchecked,
// the GridSize and ApertureSize menus disabled.
void chooseStarCentersOnly(MenuSettings& settings, Ui& ui);

// --- StayOnTop menu: turnStayOnTopOn and turnStayOnTopOff (TurnOn1,
// TurnOff1) check their item and uncheck the other; the window keeps itself
// above all other windows while "Turn On" is checked. ---
void turnStayOnTopOn(Ui& ui);
void turnStayOnTopOff(Ui& ui);

// --- buttons ---

// cancelDownload ("Cancel Download", Button8, or Esc while the download
// panel is up): downloadCancel true, then window messages run once.
void cancelDownload(RunFlags& run, Ui& ui);

// closeMessagePanel ("&Close Message", Button9): messagePanel hidden.
void closeMessagePanel(Ui& ui);

}  // namespace vellumar
