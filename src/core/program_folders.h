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

// The folders of a program whose executable lies in `executableFolder`
// (absolute).
//
// shipped: `executableFolder` when it holds the shipped configuration
// ("default.sex": a build tree, or a copy unpacked in one folder); otherwise
// the installed data folder beside it (`executableFolder` / `shippedRelative`,
// "../share/vellumar" for an install under a prefix) when that exists;
// otherwise `executableFolder`, whose missing files the runs then report.
//
// settings and work: `executableFolder` when this user may write it. When not
// (a system-wide install): settings is $XDG_CONFIG_HOME/vellumar and work
// $XDG_CACHE_HOME/vellumar, each variable taken only when it holds an
// absolute path, otherwise $HOME/.config/vellumar and $HOME/.cache/vellumar.
// The per-user folders are created (mode 0700 for the new ones) when
// missing. A per-user folder that cannot be named (no HOME) or created falls
// back to `executableFolder`, where reading and writing then report their own
// failures.
ProgramFolders findProgramFolders(const std::filesystem::path& executableFolder,
                                  const std::filesystem::path& shippedRelative,
                                  const EnvironmentLookup& environment);

// findProgramFolders with the process's environment and the data folder this
// build installs its shipped files into.
ProgramFolders findProgramFolders(const std::filesystem::path& executableFolder);

// True when this process may create files in `folder` (an existing folder).
bool folderIsWritable(const std::filesystem::path& folder);

// The folder of the running executable (from /proc/self/exe, else `argv0`
// made absolute).
std::filesystem::path executableFolder(const char* argv0);

}  // namespace vellumar
