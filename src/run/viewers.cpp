/*
 * Fills and empties one text form that serves both the WCS header and the last download, and
 * copies the shown position. Since both views share the memo, showWcsHeader loads only into an
 * empty one, while showLastDownload replaces whatever is there. closeHeaderViewer therefore has to
 * run between uses for the header to be loaded anew.
 */
#include "run/viewers.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/text_lines.h"

namespace vellumar {

void showWcsHeader(const ChosenImages& images, Ui& ui) {
  try {
    if (!images.fitsHeaders[wcsIndex]) {
      ui.showMessage("Cannot find the FITS header.");
      return;
    }
    ui.setVisible(Control::Form3, true);
    ui.setText(Control::Form3, ui.text(Control::Edit5));
    if (ui.text(Control::Form3_Memo1).empty()) {
      // The memo stays hidden while its text is replaced and pending messages run.
      ui.setVisible(Control::Form3_Memo1, false);
      ui.setText(Control::Form3_Memo1, joinLines(*images.fitsHeaders[wcsIndex]));
      ui.processMessages();
      ui.setVisible(Control::Form3_Memo1, true);
    }
    ui.processMessages();
    ui.setVisible(Control::Form3_Memo1, true);
    ui.processMessages();
  } catch (const std::exception& e) {
    ui.showMessage(std::string(e.what()) + "\nCannot find the FITS header.");
  }
}

void showLastDownload(const CatalogueStars& catalogue, Ui& ui) {
  try {
    std::error_code ec;
    // With an error_code the file test gives false instead of throwing, so an unreachable path
    // gets the same message as a missing file.
    if (catalogue.dataFileName.empty() || !std::filesystem::is_regular_file(catalogue.dataFileName, ec)) {
      ui.showMessage("No file available.");
      return;
    }
    // Cleared before the read: if readTextLines throws, the form is left with an empty memo, not
    // with earlier text under the new caption.
    ui.setText(Control::Form3_Memo1, "");
    ui.setText(Control::Form3, catalogue.dataFileName);
    ui.setVisible(Control::Form3, true);
    std::vector<std::string> lines;
    readTextLines(catalogue.dataFileName, lines);
    ui.setText(Control::Form3_Memo1, joinLines(lines));
    ui.setVisible(Control::Form3_Memo1, true);
    ui.setText(Control::Form3, catalogue.dataFileName);
  } catch (const std::exception& e) {
    reportError(ui, e, "");
  }
}

void closeHeaderViewer(Ui& ui) {
  ui.setText(Control::Form3_Memo1, "");
  ui.setVisible(Control::Form3, false);
}

void copyPositionToClipboard(Ui& ui) {
  ui.setClipboardText(ui.text(Control::raLabel) + " " + ui.text(Control::decLabel));
  ui.showMessage("RA and DEC added to the clipboard.\nUse CTRL-V to paste into the Aladin Sky Atlas.");
}

}  // namespace vellumar
