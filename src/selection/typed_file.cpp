#include "selection/typed_file.h"

#include <filesystem>

namespace vellumar {

namespace {

std::string fieldLabel(Ui& ui, Control field) {
  switch (field) {
    case Control::Edit1:
      return "Red";
    case Control::Edit2:
      return "Green";
    case Control::Edit3:
      return "Blue";
    default:
      return ui.text(Control::Label28);
  }
}

}  // namespace

bool checkTypedFile(Ui& ui, Control field, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  if (type == fs::file_type::regular || type == fs::file_type::none || type == fs::file_type::unknown) return true;
  const std::string what = type == fs::file_type::not_found   ? "There is no file \"" + path + "\"."
                           : type == fs::file_type::directory ? "\"" + path + "\" is a folder, not a file."
                                                              : "\"" + path + "\" is not a file.";
  ui.showMessage(what + " Type the path of a FITS image into the " + fieldLabel(ui, field) +
                 " field, or double-click the field to choose one.");
  return false;
}

}  // namespace vellumar
