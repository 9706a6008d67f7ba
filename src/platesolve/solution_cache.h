// The plate solutions made here, kept in the program's cache folder by the
// identity of the images solved, so that the same images are never solved
// twice; and the copy the user saves.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_identity.h"

namespace vellumar {

// The folder of the solutions below the program's work folder.
inline constexpr const char* solutionCacheFolderName = "plate-solutions";

// solutionKey: 16 hexadecimal digits naming the solution of these images
// (their identities, in order) solved in this form ("sum" for the sum of the
// colour channels, "plane 1" for one plane of a file, ...): the same files,
// unchanged, in the same form give the same key; any file rewritten,
// replaced or touched gives another. Never fails.
std::string solutionKey(const std::vector<FileIdentity>& images, std::string_view form);

// cachedSolutionPath: `cacheFolder` / "KEY.wcs".
std::filesystem::path cachedSolutionPath(const std::filesystem::path& cacheFolder, const std::string& key);

// findCachedSolution: the kept solution of `key` when there is one that
// looks whole: a plain file (not a link) of whole 2880-byte records, its
// first card SIMPLE, holding NAXIS = 0, CTYPE1 and the END card. Nothing
// otherwise (a half-written or foreign file is not taken). Never fails.
std::optional<std::filesystem::path> findCachedSolution(const std::filesystem::path& cacheFolder,
                                                       const std::string& key);

// keepSolution: copies the solution astrometry.net wrote (`solution`) to
// cachedSolutionPath(cacheFolder, key), creating the folder (mode 0700) when
// missing; written afresh and renamed into place (FreshFile), so a reader
// never sees half a file. Gives the kept file's path. Raises OperationError
// ("Cannot open file ..." for the source, "Cannot write file ..." for the
// cache) on failure; the cache is then as it was.
std::filesystem::path keepSolution(const std::filesystem::path& solution, const std::filesystem::path& cacheFolder,
                                   const std::string& key);

// saveSolutionCopy: the plate solution `solution` written to `target`
// (Save Plate Solution…), replacing a file there in one step. Raises
// OperationError ("Cannot open file ..." / "Cannot write file ...").
void saveSolutionCopy(const std::filesystem::path& solution, const std::filesystem::path& target);

}  // namespace vellumar
