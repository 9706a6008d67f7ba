// The question a save asks before it writes over a file the user named.
#pragma once

#include <filesystem>

#include "core/ui.h"

namespace vellumar {

// mayReplaceFile: true when nothing is at `file` (not even a dangling link),
// or when the user answers yes to ""FILE" exists already.\n\nReplace it?".
bool mayReplaceFile(Ui& ui, const std::filesystem::path& file);

}  // namespace vellumar
