// The files SExtractor needs in the program's folder: the launcher "extract",
// the configuration SExtractor reads from its working folder (default.sex,
// default.param, default.conv, default.nnw) and the parameters of the first
// pass that measures the stars' width (seeing.param).
#pragma once

#include <array>

#include "core/state/work_folders.h"

namespace vellumar {

// The launcher and configuration files, by name.
inline constexpr std::array<const char*, 6> sextractorSetupFiles = {
    "extract", "default.sex", "default.param", "default.conv", "default.nnw", "seeing.param"};

// Copies each of the files that the program's folder lacks from
// folders.shippedFolder, where the build puts them beside the executables,
// so that every program folder can run SExtractor. A file already in the
// program's folder (the user's own configuration, say) is never replaced;
// a file missing from the shipped folder too is left missing, so that the
// runs report it. The launcher keeps its permission to run. Throws
// std::filesystem::filesystem_error when a copy fails.
void ensureSExtractorSetup(const WorkFolders& folders);

}  // namespace vellumar
