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
// this system, so the copy is the only replacement. The copy is written
// afresh and renamed into place (core/file_replace.h): a link at tempName is
// replaced, never written through. Raises OperationError when the copy
// fails ("Cannot open file ..." for an image that is missing or no plain
// file, "Cannot write file ..." for a folder that cannot be written).
std::string usableImagePath(const std::string& path, const std::string& tempName,
                            const std::filesystem::path& programFolder);

// What the program tells SExtractor on the command line besides the images.
struct SExtractorSettings {
  // SATUR_LEVEL: the detection image's saturation level in its own units
  // (SExtractor flags a source that reaches it, FLAGS bit 4); 0: not given.
  double saturationLevel = 0;
  // SEEING_FWHM in pixels, given with PIXEL_SCALE 1 so that SExtractor reads
  // it in pixels; 0: not given, the configuration's stands.
  double seeingFwhm = 0;
};

// The command line of one run: "extract " + detection + "," + measurement +
// " -CATALOG_NAME " + catalogName, then " -SATUR_LEVEL <level>" and
// " -PIXEL_SCALE 1 -SEEING_FWHM <fwhm>" for the settings given. Numbers with
// up to 10 significant digits and "." whatever the locale (65535, 3.125,
// 1e+20).
std::string sextractorCommandLine(const std::string& detection, const std::string& measurement,
                                  const std::string& catalogName, const SExtractorSettings& settings = {});

// A number as the command line writes it.
std::string commandLineNumber(double value);

}  // namespace vellumar
