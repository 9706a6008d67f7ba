#include "sextractor/image_paths.h"

namespace vellumar {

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
  std::filesystem::copy_file(path, programFolder / tempName,
                             std::filesystem::copy_options::overwrite_existing);
  return tempName;
}

std::string sextractorCommandLine(const std::string& detection, const std::string& measurement,
                                  const std::string& catalogName) {
  return "extract " + detection + "," + measurement + " -CATALOG_NAME " + catalogName;
}

}  // namespace vellumar
