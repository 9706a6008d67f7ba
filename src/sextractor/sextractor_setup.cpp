#include "sextractor/sextractor_setup.h"

#include <filesystem>

namespace vellumar {

void ensureSExtractorSetup(const WorkFolders& folders) {
  namespace fs = std::filesystem;
  if (folders.shippedFolder.empty()) return;
  for (const char* name : sextractorSetupFiles) {
    fs::path target = folders.programFolder / name;
    std::error_code ec;
    // symlink_status: a dangling link the user put there still counts as theirs.
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    fs::path source = folders.shippedFolder / name;
    if (!fs::is_regular_file(source, ec)) continue;
    fs::copy_file(source, target, fs::copy_options::skip_existing);
  }
}

}  // namespace vellumar
