// Image paths as SExtractor's command line can take them.
//
// SExtractor splits its image argument at blanks and commas and overflows on
// long paths, so a path with any character outside a small safe set, or a
// long one, is replaced by a copy of the image in the program's folder.
#pragma once

#include <filesystem>
#include <string>

namespace vellumar {

// The longest path put on SExtractor's command line; longer ones are copied
// (SExtractor aborts on paths of about 260 characters).
inline constexpr size_t longestCommandLinePath = 250;

// True when the path is not empty and holds a character other than A-Z, a-z,
// 0-9 and "-" "." ":" "/" "_" "~": a blank, a comma, a backslash, a bracket,
// an apostrophe or any byte above 127 (every non-ASCII letter) is special.
bool hasSpecialCharacters(const std::string& path);

// The path that stands for an image on the command line: the path itself when
// it has no special character, is at most longestCommandLinePath long and
// does not begin with "-" (which SExtractor would take for an option);
// otherwise the image is copied to tempName in the program's folder,
// replacing an earlier copy, and tempName (relative to the program's folder,
// SExtractor's working folder) is returned. There are no short path forms on
// this system, so the copy is the only replacement. Throws
// std::filesystem::filesystem_error when the copy fails (the image is
// missing, the folder not writable).
std::string usableImagePath(const std::string& path, const std::string& tempName,
                            const std::filesystem::path& programFolder);

// The command line of one run: "extract " + detection + "," + measurement +
// " -CATALOG_NAME " + catalogName.
std::string sextractorCommandLine(const std::string& detection, const std::string& measurement,
                                  const std::string& catalogName);

}  // namespace vellumar
