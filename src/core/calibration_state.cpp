/*
 * Works out small facts from the settings and the chosen files, and brings results and pixels back
 * to their empty state. The functions hold nothing themselves: each reads or changes the parts of
 * the calibration state passed to it. fileSetKey ties them to re-use, since loaded pixels survive
 * releaseUnkeptImageData as long as their stored key equals the current one. resetResults finishes
 * by clearing the star table.
 */
#include "core/calibration_state.h"

namespace vellumar {

bool sextractorMethodInForce(const MenuSettings& settings) {
  return settings.calibrationMethod == 2 || settings.calibrationMethod == 3;
}

bool relaxedMethodInForce(const MenuSettings& settings) { return settings.calibrationMethod == 3; }

std::string defaultServerAddress(int serverIndex) {
  const char* host = nullptr;
  switch (serverIndex) {
    case 2:
      host = "vizier.cds.unistra.fr";
      break;  // Strasbourg, France
    case 3:
      host = "vizier.hia.nrc.ca";
      break;  // CADC, Canada
    case 4:
      host = "vizier.ast.cam.ac.uk";
      break;  // Cambridge, UK
    case 5:
      host = "vizier.iucaa.in";
      break;  // IUCAA, India
    case 6:
      host = "vizier.idia.ac.za";
      break;  // South Africa
    case 7:
      host = "vizier.china-vo.org";
      break;  // Beijing, China
    case 8:
      host = "vizier.cfa.harvard.edu";
      break;  // Cambridge, USA
    case 9:
      host = "www.ukirt.jach.hawaii.edu";
      break;  // UKIRT, Hawaii
    // Numbers outside 2 to 9 have no host here and give an empty text in place of an address.
    default:
      return {};
  }
  return std::string("http://") + host + "/viz-bin/asu-tsv?";
}

// The array is indexed by the server number itself, so server 7 stands at addresses[7] and entries
// 0 and 1 stay empty.
std::array<std::string, 10> defaultServerAddresses() {
  std::array<std::string, 10> addresses;
  for (int i = 2; i <= 9; ++i) addresses[i] = defaultServerAddress(i);
  return addresses;
}

std::string fileSetKey(const Ui& ui) {
  return ui.text(Control::Edit5) + ui.text(Control::Edit1) + ui.text(Control::Edit2) +
         ui.text(Control::Edit3);
}

void resetResults(RunFlags& run, Measurements& measurements, Results& results, Ui& ui) {
  // rFact too: after a change of reference it shows a factor of its own.
  for (Control c :
       {Control::Label33, Control::rFact, Control::gFact, Control::gStdDev, Control::bFact, Control::bStdDev,
        Control::gRMS, Control::bRMS, Control::starsUsed, Control::catalogueLabel, Control::fitCheck}) {
    ui.setText(c, "");
  }
  run.pixelReadError = false;
  measurements.saturatedStarCount = 0;
  measurements.saturatedStars.clear();
  results.measuredRatios.clear();
  results.resultFileSet.clear();
  results.fitCount.clear();
  // sexStars is indexed by channel, 1 to 3, and each list is emptied in its place.
  for (int c = redIndex; c <= blueIndex; ++c) measurements.sexStars[c].clear();
  // With the table cleared no star is used: there is nothing to remove, and
  // no factors for the NOMAD switch to bring back.
  ui.setEnabled(Control::Button7, false);
  ui.setEnabled(Control::nomadBtn, false);
  clearStarTable(ui);
}

void clearStarTable(Ui& ui) {
  ui.setRowCount(Control::StringGrid1, 2);
  ui.processMessages();
  ui.setRowCount(Control::StringGrid1, 10);
  int columns = ui.columnCount(Control::StringGrid1);
  // Row 0 is left as it is; the nine rows below it receive a blank, not an empty text.
  for (int row = 1; row <= 9; ++row)
    for (int col = 0; col < columns; ++col) ui.setCell(Control::StringGrid1, col, row, " ");
}

void releaseImageData(LoadedPixels& pixels, int channel) { pixels.imageData[channel].release(); }

void releaseUnkeptImageData(LoadedPixels& pixels, const ReuseKeys& reuse, const Ui& ui) {
  // A change in one of the four file texts makes the keys differ, and the pixels are then dropped.
  if (reuse.pixelFileSet == fileSetKey(ui)) return;
  for (int c = redIndex; c <= blueIndex; ++c)
    if (!pixels.imageData[c].empty()) releaseImageData(pixels, c);
}

std::filesystem::path programFile(const WorkFolders& folders, const std::string& name) {
  return folders.programFolder / name;
}

}  // namespace vellumar
