/*
 * Carries out the main window's menu and button commands by changing the menu settings and the
 * matching check marks together. The three method commands run in the same order: file the typed
 * limits under the old settings family, set the method and its menus, then switch to the new
 * family and show its limits. The GridSize and ApertureSize commands share one table-driven
 * helper, and the same tables serve the reverse lookup from a stored value to its menu item.
 */
#include "run/window_commands.h"

#include "run/settings_file.h"
#include "photometry/star_table.h"

namespace vellumar {

const std::array<MenuChoice, 5> gridSizeItems = {{
    {Control::Grid5x51, 5},
    {Control::Grid7x71, 7},
    {Control::Grid10x101, 10},
    {Control::Grid14x141, 14},
    {Control::Grid20x201, 20},
}};

// The value is an index, not a width: from 1 on, index n stands for a side of 2n + 1, so 3 means 7
// x 7. 0 leaves the choice to Auto.
const std::array<MenuChoice, 6> apertureSizeItems = {{
    {Control::ApertureAuto1, 0},
    {Control::Aperture3x31, 1},
    {Control::Aperture5x51, 2},
    {Control::Aperture7x71, 3},
    {Control::Aperture9x91, 4},
    {Control::Aperture11x111, 5},
}};

namespace {

// The reverse of chooseItem. A value outside the table, such as a grid size of 8, gives nullopt,
// so the caller has to handle having no item to check.
template <size_t N>
std::optional<Control> itemOf(const std::array<MenuChoice, N>& items, int32_t value) {
  for (const MenuChoice& choice : items)
    if (choice.value == value) return choice.item;
  return std::nullopt;
}

// The item is looked up before anything is written, so a foreign control leaves both the member
// and the check marks as they were. For example, Grid7x71 sets the member to 7, clears the five
// grid marks and then checks Grid7x71.
template <size_t N>
bool chooseItem(const std::array<MenuChoice, N>& items, Ui& ui, Control item, int32_t& member) {
  const MenuChoice* chosen = nullptr;
  for (const MenuChoice& choice : items)
    if (choice.item == item) chosen = &choice;
  if (!chosen) return false;
  member = chosen->value;
  // Clearing comes first because the loop also unchecks the chosen item; in the reverse order its
  // new mark would be lost.
  for (const MenuChoice& choice : items) ui.setChecked(choice.item, false);
  ui.setChecked(chosen->item, true);
  return true;
}

// What the three method commands share before their own settings.
void leaveSettingsFamily(MenuSettings& settings, Ui& ui) {
  // Must run while currentSettings still names the old family, since the typed limits are kept
  // under the current one. After enterSettingsFamily they would be filed under the wrong family.
  saveCurrentSettings(settings, ui);
  showCatalogPanel(ui, nomadMode);
}

void enterSettingsFamily(MenuSettings& settings, Ui& ui, int family) {
  // Set before the fields are refreshed, because showCurrentSettings shows the family named here.
  settings.currentSettings = family;
  showCurrentSettings(settings, ui);
}

void setResultCaptions(Ui& ui, const char* fileLabel) {
  ui.setText(Control::Label21, "StdDev");
  ui.setText(Control::Label22, "RMS");
  ui.setText(Control::Label28, fileLabel);
}

void disableClassicMenus(Ui& ui) {
  ui.setEnabled(Control::PhotometryMethod1, false);
  ui.setEnabled(Control::GridSize1, false);
  ui.setEnabled(Control::ApertureSize1, false);
}

}  // namespace

std::optional<Control> gridSizeItem(int32_t size) { return itemOf(gridSizeItems, size); }
std::optional<Control> apertureSizeItem(int32_t index) { return itemOf(apertureSizeItems, index); }

void chooseClassicMethod(MenuSettings& settings, Ui& ui) {
  leaveSettingsFamily(settings, ui);
  settings.calibrationMethod = 1;
  ui.setChecked(Control::SExtractor1, false);
  ui.setChecked(Control::SExtractor2, false);
  ui.setChecked(Control::Manual1, false);
  ui.setChecked(Control::Vellumar1, true);
  ui.setEnabled(Control::PhotometryMethod1, true);
  // The check mark outlives a spell in a SExtractor method, because disableClassicMenus only
  // disables the menus. Returning to the classic method thus restores the two size menus to what
  // the photometry choice calls for.
  bool localSky = ui.checked(Control::UseLocalBackground1);
  ui.setEnabled(Control::GridSize1, localSky);
  ui.setEnabled(Control::ApertureSize1, localSky);
  setResultCaptions(ui, "WCS File");
  enterSettingsFamily(settings, ui, classicSettings);
}

// Shares sextractorSettings with the relaxed method, so limits typed under one are saved and shown
// again under the other.
void chooseSExtractorMethod(MenuSettings& settings, Ui& ui) {
  leaveSettingsFamily(settings, ui);
  settings.calibrationMethod = 2;
  ui.setChecked(Control::SExtractor2, false);
  ui.setChecked(Control::Vellumar1, false);
  ui.setChecked(Control::Manual1, false);
  ui.setChecked(Control::SExtractor1, true);
  disableClassicMenus(ui);
  setResultCaptions(ui, "Sum File");
  enterSettingsFamily(settings, ui, sextractorSettings);
}

void chooseSExtractorRelaxedMethod(MenuSettings& settings, Ui& ui) {
  leaveSettingsFamily(settings, ui);
  settings.calibrationMethod = 3;
  ui.setChecked(Control::SExtractor1, false);
  ui.setChecked(Control::Vellumar1, false);
  ui.setChecked(Control::SExtractor2, true);
  disableClassicMenus(ui);
  setResultCaptions(ui, "Sum File");
  enterSettingsFamily(settings, ui, sextractorSettings);
}

void openManualCalculator(Ui& ui) {
  // The calculator is a window beside the calibration, not a method of it:
  // the method in force, its check mark and its settings family stay.
  ui.setEnabled(Control::Form1, false);
  ui.setVisible(Control::Form6, true);
}

// The colour limits are rewritten on each nomadMode call, so choosing a calibration method
// discards ranges typed in these four fields, even when that method was already in force.
void showCatalogPanel(Ui& ui, int mode) {
  if (mode != nomadMode) return;
  ui.setVisible(Control::bvPanel, true);
  ui.setVisible(Control::nomadBtn, true);
  ui.setText(Control::bvMin, "0.6");
  ui.setText(Control::bvMax, "0.7");
  ui.setText(Control::vrMin, "0.2");
  ui.setText(Control::vrMax, "0.6");
  setStarTableLayout(ui, nomadMode);
}

bool chooseGridSize(MenuSettings& settings, Ui& ui, Control item) {
  return chooseItem(gridSizeItems, ui, item, settings.GridSize);
}

// Stores the index from the table: Aperture7x71 gives 3, whereas chooseGridSize stores the size
// itself.
bool chooseApertureSize(MenuSettings& settings, Ui& ui, Control item) {
  return chooseItem(apertureSizeItems, ui, item, settings.ApertureSize);
}

void chooseLocalBackground(MenuSettings& settings, Ui& ui) {
  settings.PhotometricMethod = localBackground;
  ui.setChecked(Control::UseLocalBackground1, true);
  ui.setChecked(Control::StarCentersOnly1, false);
  ui.setEnabled(Control::GridSize1, true);
  ui.setEnabled(Control::ApertureSize1, true);
}

// The mark cleared here is what chooseClassicMethod reads later, so it must change together with
// PhotometricMethod, or the size menus would be enabled for the wrong choice.
void chooseStarCentersOnly(MenuSettings& settings, Ui& ui) {
  settings.PhotometricMethod = starCentersOnly;
  ui.setChecked(Control::StarCentersOnly1, true);
  ui.setChecked(Control::UseLocalBackground1, false);
  ui.setEnabled(Control::GridSize1, false);
  ui.setEnabled(Control::ApertureSize1, false);
}

// The two check marks are the only record this command keeps of the choice.
void turnStayOnTopOn(Ui& ui) {
  ui.setChecked(Control::TurnOff1, false);
  ui.setChecked(Control::TurnOn1, true);
}

void turnStayOnTopOff(Ui& ui) {
  ui.setChecked(Control::TurnOn1, false);
  ui.setChecked(Control::TurnOff1, true);
}

void cancelDownload(RunFlags& run, Ui& ui) {
  // Raised before messages are processed, so handlers run by that call already see the request.
  // Nothing is stopped here; the flag has to be read by the download itself.
  run.downloadCancel = true;
  ui.processMessages();
}

void closeMessagePanel(Ui& ui) { ui.setVisible(Control::messagePanel, false); }

}  // namespace vellumar
