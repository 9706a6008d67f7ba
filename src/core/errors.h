// Raised errors and how an operation reports them.
//
// An operation catches any error raised inside it and shows the error's own
// text followed directly by its fixed suffix, such as
// "... in function parse_NOMAD."; it then returns its failure value.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ui.h"

namespace vellumar {

// An error with a text meant for the user.
class OperationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// reportError: shows the message error.what() + suffix. Never fails.
void reportError(Ui& ui, const std::exception& error, std::string_view suffix);

// cannotOpenFileText: the text of a file that could not be opened, with the
// system's reason for errorNumber (an errno value):
//   Cannot open file "/x/y.fit". No such file or directory
std::string cannotOpenFileText(const std::filesystem::path& path, int errorNumber);

// throwCannotOpen: raises OperationError with cannotOpenFileText.
[[noreturn]] void throwCannotOpen(const std::filesystem::path& path, int errorNumber);

}  // namespace vellumar
