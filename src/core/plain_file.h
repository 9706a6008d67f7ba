// Opening a file that must be a plain file, for reading: the readers of
// images, catalogue answers and SExtractor's catalogues share it.
#pragma once

#include <filesystem>

namespace vellumar {

// openPlainFile: `path` opened read-only, and what was opened then looked
// at: opened without waiting (O_NONBLOCK), so that a named pipe put at the
// path, even between a look and the open, cannot hold the program, and
// refused unless it is a plain file. A folder is refused as "Is a directory"
// too, unless `folderAllowed` (its first read then reports it). Gives the
// open descriptor (close-on-exec; the caller closes it).
// Fails: raises OperationError: cannotOpenFileText (core/errors.h) when the
// file cannot be opened, "Cannot open file \"<path>\". It is not a plain
// file" for a pipe, a device or a socket (also behind a link).
int openPlainFile(const std::filesystem::path& path, bool folderAllowed = false);

}  // namespace vellumar
