#include "run/replace_question.h"

#include <string>
#include <system_error>

namespace vellumar {

bool mayReplaceFile(Ui& ui, const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return true;
  return ui.askYesNo('"' + file.string() + "\" exists already.\n\nReplace it?");
}

}  // namespace vellumar
