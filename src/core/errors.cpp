#include "core/errors.h"

#include <cstring>

namespace vellumar {

void reportError(Ui& ui, const std::exception& error, std::string_view suffix) {
  ui.showMessage(std::string(error.what()) + std::string(suffix));
}

std::string cannotOpenFileText(const std::filesystem::path& path, int errorNumber) {
  return "Cannot open file \"" + path.string() + "\". " + std::strerror(errorNumber);
}

void throwCannotOpen(const std::filesystem::path& path, int errorNumber) {
  throw OperationError(cannotOpenFileText(path, errorNumber));
}

}  // namespace vellumar
