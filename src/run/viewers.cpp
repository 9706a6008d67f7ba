#include "run/viewers.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/errors.h"

namespace vellumar {

namespace {

// The lines of a text file joined by "\n" (CR LF, LF and CR line ends).
std::string fileLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throwCannotOpen(path, errno);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

void Setup1Click(CalibrationState& state, Ui& ui) {
  try {
    if (!state.fitsHeaders[wcsIndex]) {
      ui.showMessage("Cannot find the FITS header.");
      return;
    }
    ui.setVisible(Control::Form3, true);
    ui.setText(Control::Form3, ui.text(Control::Edit5));
    if (ui.text(Control::Form3_Memo1).empty()) {
      ui.setVisible(Control::Form3_Memo1, false);
      std::string lines;
      for (const std::string& card : *state.fitsHeaders[wcsIndex]) {
        if (!lines.empty()) lines += '\n';
        lines += card;
      }
      ui.setText(Control::Form3_Memo1, lines);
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

void showLastDownload(CalibrationState& state, Ui& ui) {
  try {
    std::error_code ec;
    if (state.dataFileName.empty() || !std::filesystem::is_regular_file(state.dataFileName, ec)) {
      ui.showMessage("No file available.");
      return;
    }
    ui.setText(Control::Form3_Memo1, "");
    ui.setText(Control::Form3, state.dataFileName);
    ui.setVisible(Control::Form3, true);
    ui.setText(Control::Form3_Memo1, fileLines(state.dataFileName));
    ui.setVisible(Control::Form3_Memo1, true);
    ui.setText(Control::Form3, state.dataFileName);
  } catch (const std::exception& e) {
    reportError(ui, e, "");
  }
}

void Form3Close(Ui& ui) {
  ui.setText(Control::Form3_Memo1, "");
  ui.setVisible(Control::Form3, false);
}

void raLabelDblClick(Ui& ui) {
  ui.setClipboardText(ui.text(Control::raLabel) + " " + ui.text(Control::decLabel));
  ui.showMessage("RA and DEC added to the clipboard.\nUse CTRL-V to paste into the Aladin Sky Atlas.");
}

}  // namespace vellumar
