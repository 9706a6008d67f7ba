// Text as lines: the one reading of line ends that the catalogue answer,
// SExtractor's catalogues, the viewers and the notices share.
//
// A line ends at CR LF, LF or CR; a line end at the very end opens no further
// line. Every other byte (TAB and NUL among them) is kept as it is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar {

// readTextLines: reads `file` and replaces `lines` with its lines.
// Fails: OperationError with cannotOpenFileText (core/errors.h) when the file
// cannot be opened, "Cannot read file \"<path>\". <reason>" when a read fails
// (a folder among them); `lines` is then not a complete result.
void readTextLines(const std::filesystem::path& file, std::vector<std::string>& lines);

// splitTextLines: the lines of `text`. Never fails.
std::vector<std::string> splitTextLines(std::string_view text);

// joinLines: `lines` joined by LF, without one after the last line ("" for
// no lines). Never fails.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace vellumar
