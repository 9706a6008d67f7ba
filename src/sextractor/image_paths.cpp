#include "sextractor/image_paths.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "core/file_replace.h"
#include "fits/raw_file.h"

namespace vellumar {

namespace {

// The image copied afresh: read as the image readers read (a pipe or device
// in its place is refused, not waited on), written under a new name and
// renamed into place, so that a link planted at the copy's name is replaced
// rather than written through.
void copyImage(const std::string& source, const std::filesystem::path& target) {
  RawFileReader in(source);
  FreshFile out(target);
  std::vector<char> block(1 << 20);
  while (size_t got = in.read(block.data(), block.size())) out.write(block.data(), got);
  out.commit();
}

}  // namespace

bool hasSpecialCharacters(const std::string& path) {
  for (char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == ':' || c == '/' || c == '_' || c == '~';
    if (!plain) return true;
  }
  return false;
}

std::string usableImagePath(const std::string& path, const std::string& tempName,
                            const std::filesystem::path& programFolder) {
  bool fits = !hasSpecialCharacters(path) && path.size() <= longestCommandLinePath &&
              !(path.size() > 0 && path[0] == '-');
  if (fits) return path;
  copyImage(path, programFolder / tempName);
  return tempName;
}

std::string commandLineNumber(double value) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string sextractorCommandLine(const std::string& detection, const std::string& measurement,
                                  const std::string& catalogName, const SExtractorSettings& settings) {
  std::string line = "extract " + detection + "," + measurement + " -CATALOG_NAME " + catalogName;
  if (settings.saturationLevel > 0) line += " -SATUR_LEVEL " + commandLineNumber(settings.saturationLevel);
  if (settings.seeingFwhm > 0) line += " -PIXEL_SCALE 1 -SEEING_FWHM " + commandLineNumber(settings.seeingFwhm);
  return line;
}

}  // namespace vellumar
