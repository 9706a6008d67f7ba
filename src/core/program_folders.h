// Where the program keeps its files: the settings file, the working files
// (catalogue answer, temporary FITS copies, SExtractor's catalogues and
// configuration) and the files it ships (SExtractor's launcher and
// configuration).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vellumar {

struct ProgramFolders {
  std::filesystem::path settings;  // holds "VellNOMAD.ini"
  std::filesystem::path work;      // "vizier.tsv", temporary copies, SExtractor's files
  std::filesystem::path shipped;   // the launcher "extract" and the shipped configuration
};

// Reads an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char*)>;

// findProgramFolders: the folders of a program whose executable lies in
// `executableFolder` (absolute).
// Reads: the file system and, through `environment`, XDG_CONFIG_HOME,
// XDG_CACHE_HOME and HOME (an XDG variable counts only when it holds an
// absolute path).
// Gives: shipped, `executableFolder` when it holds "default.sex" (a build
// tree, a copy unpacked in one folder), else `executableFolder` /
// `shippedRelative` ("../share/vellumar" under an install prefix) when that
// folder exists, else `executableFolder`. settings and work,
// `executableFolder` when this user may write it; when not (a system-wide
// install), $XDG_CONFIG_HOME/vellumar and $XDG_CACHE_HOME/vellumar, or
// $HOME/.config/vellumar and $HOME/.cache/vellumar.
// Writes: a per-user folder that does not exist yet, created with mode 0700
// (and its parent folders).
// Fails: never; a per-user folder that cannot be named (no HOME) or created
// falls back to `executableFolder`, where reading and writing the files then
// report their own failures.
ProgramFolders findProgramFolders(const std::filesystem::path& executableFolder,
                                  const std::filesystem::path& shippedRelative,
                                  const EnvironmentLookup& environment);

// findProgramFolders with the process's environment and the data folder this
// build installs its shipped files into.
ProgramFolders findProgramFolders(const std::filesystem::path& executableFolder);

// folderIsWritable: true when this process may create files in `folder` (an
// existing folder), by its effective user's rights. Never fails.
bool folderIsWritable(const std::filesystem::path& folder);

// executableFolder: the folder of the running executable, from
// /proc/self/exe, else `argv0` made absolute. Never fails.
std::filesystem::path executableFolder(const char* argv0);

}  // namespace vellumar
